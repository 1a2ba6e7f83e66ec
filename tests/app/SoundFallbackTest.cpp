// The new-mail sound on a system with a working audio output (a PulseAudio
// server with a null sink, started here) and GStreamer as it is installed,
// or with an empty plug-in path, as on a system without
// gstreamer1.0-plugins-base. Each case runs the sound probe in a process of
// its own: it must neither crash nor hang, and where the backend cannot play
// it beeps once per sound and logs the failure once.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "CTestHome.h"

class CSoundFallbackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_plugins.isValid());
        // A null sink is a real audio output that needs no sound card.
        m_pulse.setProgram("pulseaudio");
        m_pulse.setArguments({"--daemonize=no", "-n", "--load=module-native-protocol-unix",
                              "--load=module-null-sink", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--log-target=stderr"});
        m_pulse.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_pulse.start();
        QVERIFY2(m_pulse.waitForStarted(10000), "pulseaudio did not start");
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
    }

    void cleanupTestCase() {
        m_pulse.terminate();
        if (!m_pulse.waitForFinished(5000))
            m_pulse.kill();
    }

    void soundOrBeep_data() {
        QTest::addColumn<bool>("bare");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("logLines");
        QTest::newRow("installed GStreamer plays") << false << "beeps=0 ended=1" << 0;
        QTest::newRow("empty plug-in path beeps") << true << "beeps=2 ended=0" << 1;
    }

    void soundOrBeep() {
        QFETCH(bool, bare);
        QFETCH(QString, expected);
        QFETCH(int, logLines);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_MEDIA_BACKEND", "gstreamer");
        // A registry of the case's own, so that no cached plug-in list is used.
        env.insert("GST_REGISTRY_1_0", m_plugins.filePath(QString("registry-%1.bin").arg(bare)));
        env.remove("GST_PLUGIN_PATH_1_0");
        env.remove("GST_PLUGIN_SYSTEM_PATH_1_0");
        if (bare) {
            const QString empty = m_plugins.filePath("empty");
            QVERIFY(QDir().mkpath(empty));
            env.insert("GST_PLUGIN_SYSTEM_PATH_1_0", empty);
            env.insert("GST_PLUGIN_PATH_1_0", empty);
        }
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(TARNWICK_SOUND_PROBE, QStringList());
        QVERIFY(probe.waitForFinished(60000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(probe.readAllStandardError());
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit, qPrintable("crashed: " + err));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(out, expected);
        QCOMPARE(err.count("Tarnwick cannot play sounds:"), logLines);
        if (bare)
            QVERIFY2(err.contains("GStreamer lacks") && err.contains("decodebin"), qPrintable(err));
    }

private:
    QTemporaryDir m_plugins;
    QProcess m_pulse;
};

int main(int argc, char** argv) {
    CTestHome home;
    QCoreApplication app(argc, argv);
    CSoundFallbackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SoundFallbackTest.moc"
