// The QSettings profile store against real files in a temporary config folder.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include "CTestFiles.h"
#include "CUnwritableFolder.h"
#include "qtprofile/CQtProfileStore.h"
#include "services/CMemoryProfileStore.h"
#include "services/CSettings.h"

// One object serves the whole run: the slots are the tests, and those with a `_data` partner run
// once per row that the partner adds. The folder passed in has to be the one main() puts into
// XDG_CONFIG_HOME, because ConfPath() is worked out from it while a default-constructed
// CQtProfileStore finds its file by itself.
class QtProfileStoreTest : public QObject {
    Q_OBJECT

public:
    explicit QtProfileStoreTest(QString configHome) : m_strConfigHome(std::move(configHome)) {}

private slots:
    // QtTest calls this before each test function and each data row, so no row sees values left in
    // the file by the one before. The result is ignored because there may be no file yet.
    void init() { QFile::remove(ConfPath()); }

    void livesInTheUsersConfigFolder() {
        CQtProfileStore store;
        QCOMPARE(store.FileName(), ConfPath());
        QVERIFY(store.WriteInt("Settings", "FirstRun", 0));
        store.Flush();
        QVERIFY(QFile::exists(ConfPath()));
    }

    // QtTest pairs this with the slot of the same name without `_data`. The rows are texts that an
    // INI file could change on the way: blanks at the ends, quotes, commas, comment signs and a
    // backslash.
    void valuesRoundTripThroughTheFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks") << QByteArray("  leading and trailing  ");
        QTest::newRow("command line") << QByteArray("thunderbird -compose \"to=a@b.c,cc=d@e.f\"");
        // QSettings writes an invalid QVariant in just this form, so the text has to be escaped in
        // the file to come back as text.
        QTest::newRow("at sign first") << QByteArray("@Invalid()");
        QTest::newRow("semicolon and equals") << QByteArray("a=b; c\\d #e");
        QTest::newRow("utf-8") << QByteArray("/home/j\xc3\xb6rg/ding.wav");
        // Reading this as a number and turning it back into text would give "42".
        QTest::newRow("number-like") << QByteArray("0042");
    }
    void valuesRoundTripThroughTheFile() {
        QFETCH(QByteArray, text);
        {
            // The block ends the first store's life before `again` opens the same path, so the
            // answers cannot come from the first object's own memory.
            CQtProfileStore store;
            QVERIFY(store.WriteString("Settings", "Mail Client", text.toStdString()));
            QVERIFY(store.WriteInt("Filters", "MaxSizeHI", -123456));
            store.Flush();
        }
        CQtProfileStore again;
        // No row holds "dflt", so a lost value cannot pass. For the empty row this also shows that
        // a stored empty text is kept apart from a missing key.
        QCOMPARE(QByteArray::fromStdString(again.GetString("Settings", "Mail Client", "dflt")),
                 text);
        QCOMPARE(again.GetInt("Filters", "MaxSizeHI", 7), -123456);
        QCOMPARE(again.GetInt("Filters", "Missing", 7), 7);
        QCOMPARE(again.GetString("Filters", "Missing", "dflt"), std::string("dflt"));
    }

    // 99 is the default the test passes in, so a row expecting 99 means the stored text was
    // refused as a whole: "12abc" does not yield 12. 4294967296 is 2 to the power of 32, which
    // would become 0 if it were cut to 32 bits.
    void integersWrittenByHandReadAsNumbersOnly_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("12") << 12;
        QTest::newRow("negative") << QByteArray("-4") << -4;
        QTest::newRow("word") << QByteArray("abc") << 99;
        QTest::newRow("number then word") << QByteArray("12abc") << 99;
        QTest::newRow("empty") << QByteArray("") << 99;
        QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << 99;
        QTest::newRow("list") << QByteArray("1, 2") << 99;
        QTest::newRow("hex") << QByteArray("0x10") << 99;
    }
    void integersWrittenByHandReadAsNumbersOnly() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        WriteConf("[Settings]\nStartDelay=" + stored + "\n");
        CQtProfileStore store;
        QCOMPARE(store.GetInt("Settings", "StartDelay", 99), expected);
    }

    // QSettings splits an unquoted value at its commas into a string list. The store is expected
    // to give the default then, not the first item or the joined text.
    void aListWhereTextBelongsReadsAsTheDefault() {
        WriteConf("[Settings]\nSoundFile=a, b\n");
        CQtProfileStore store;
        QCOMPARE(store.GetString("Settings", "SoundFile", "dflt"), std::string("dflt"));
    }

    void theWholeSettingsTableSurvivesTheFile() {
        CSettings settings;
        settings.MailClient = "mutt -f ~/Mail";
        settings.EmailClient = "mutt";
        // The comma matters: written without quotes it would be read back as a list.
        settings.DialUpService = "Home DSL, backup";
        settings.StartDelay = 30;
        settings.MinSize = 0x12345;
        settings.MaxSize = 0xFFFFFFFF;
        settings.CheckInterval = 1500;
        settings.BlacklistAction = 1;
        {
            // The test calls no Flush() here; the values have to be there for the next store once
            // SaveSettings() has run and this store is gone.
            CQtProfileStore store;
            settings.SaveSettings(store);
        }
        CQtProfileStore store;
        CSettings loaded;
        loaded.LoadSettings(store);
        // Both sets write the same values.
        CMemoryProfileStore expected, actual;
        settings.SaveSettings(expected);
        loaded.SaveSettings(actual);
        // This compares whatever SaveSettings() writes, so a setting added there is covered
        // without a change here. A field it does not write would not be noticed.
        QVERIFY(expected.Values() == actual.Values());
        // Checked directly as well, since a value changed by saving would look the same in both
        // memory stores.
        QCOMPARE(loaded.MaxSize, 0xFFFFFFFFu);
        // MainPath is not set above, yet the key is found: SaveSettings() writes an empty text
        // instead of leaving the key out.
        QCOMPARE(store.GetString("Settings", "MainPath", "missing"), std::string());
    }

    // A profile that cannot be written keeps what was written in memory,
    // says so once however often it is saved, leaves the file as it was,
    // and writes everything once the file can be written again.
    void aProfileThatCannotBeWrittenIsToldOnceAndKeptInMemory_data() {
        QTest::addColumn<bool>("underAFile");
        QTest::newRow("folder takes no new file") << false;
        QTest::newRow("folder is a file") << true;
    }
    void aProfileThatCannotBeWrittenIsToldOnceAndKeptInMemory() {
        QFETCH(bool, underAFile);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const std::string folder = home.path().toStdString() + "/Osterlund";
        const std::string before = "[Schedule]\nCheckInterval=20\n";
        QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
        QVERIFY(CTestFiles::Write(folder + "/Tarnwick.conf", before));
        CUnwritableFolder locked(folder);
        std::string ini = folder + "/Tarnwick.conf";
        std::string cause = CUnwritableFolder::Cause();
        // False with the reason when this machine cannot block the folder.
        const auto block = [&](std::string& why) {
            if (!underAFile)
                return locked.Lock(why);
            // The second call needs this: by then a successful Flush() has made a folder of this
            // name, and a plain file cannot take its place until it is gone.
            QDir(QString::fromStdString(folder + "/file")).removeRecursively();
            why = "cannot write " + folder + "/file";
            return CTestFiles::Write(folder + "/file", "not a folder");
        };
        if (underAFile) {
            // The path runs through a plain file, so the system refuses it with ENOTDIR, whose
            // text is the expected reason.
            ini = folder + "/file/Osterlund/Tarnwick.conf";
            cause = std::strerror(ENOTDIR);
        }
        std::string why;
        if (!block(why))
            QSKIP(why.c_str());

        // The store is opened only after the folder is blocked, and with a path of its own instead
        // of the default one.
        CQtProfileStore store(QString::fromStdString(ini));
        QStringList told;
        store.SetWriteFailureListener([&](const std::string& file, const std::string& reason) {
            told << QString::fromStdString(file + ": " + reason);
        });
        // Nothing written, nothing lost.
        QVERIFY(store.Flush());
        // A write succeeds even now because it only changes memory; the failure shows at Flush().
        QVERIFY(store.WriteInt("Schedule", "CheckInterval", 1200));
        QVERIFY(!store.Flush());
        QVERIFY(store.WriteFailed());
        // Comparing the whole list checks the number of reports along with the path and the
        // reason.
        QCOMPARE(told, QStringList{QString::fromStdString(ini + ": " + cause)});
        QCOMPARE(store.GetInt("Schedule", "CheckInterval", 0), 1200);
        QVERIFY(store.WriteString("Settings", "SoundFile", "ding.wav"));
        QVERIFY(!store.Flush());
        QVERIFY(!store.Flush());
        QCOMPARE(told.size(), 1);
        QCOMPARE(store.GetString("Settings", "SoundFile", ""), std::string("ding.wav"));
        QCOMPARE(CTestFiles::Read(folder + "/Tarnwick.conf"), before);

        // Writable again: the next save writes everything waiting.
        locked.Unlock();
        // With the plain file gone, nothing in the test creates the folders `file/Osterlund`; the
        // next Flush() has to end with them in place.
        if (underAFile)
            QVERIFY(QFile::remove(QString::fromStdString(folder + "/file")));
        // Nothing was written since the failed saves, so this succeeds only by retrying the values
        // still waiting.
        QVERIFY(store.Flush());
        QVERIFY(!store.WriteFailed());
        {
            CQtProfileStore again(QString::fromStdString(ini));
            QCOMPARE(again.GetInt("Schedule", "CheckInterval", 0), 1200);
            QCOMPARE(again.GetString("Settings", "SoundFile", ""), std::string("ding.wav"));
        }
        // A failure after a save that worked is new: it is told again.
        QVERIFY2(block(why), why.c_str());
        QVERIFY(store.WriteInt("Schedule", "CheckInterval", 30));
        QVERIFY(!store.Flush());
        QCOMPARE(told.size(), 2);
        QCOMPARE(store.GetInt("Schedule", "CheckInterval", 0), 30);
    }

private:
    QString ConfPath() const { return m_strConfigHome + "/Osterlund/Tarnwick.conf"; }
    // Puts raw text in the file, past any quoting by QSettings. Call it before constructing the
    // store that is to read it.
    void WriteConf(const QByteArray& text) {
        QDir().mkpath(m_strConfigHome + "/Osterlund");
        QFile file(ConfPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // Pushed out before the time is set, as a write on closing would replace that time with
        // the current one.
        file.flush();
        // QSettings rereads a file it has seen only when its size or time
        // changed: give each hand-written file a time of its own.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-1000 + ++m_nWritten),
                                 QFileDevice::FileModificationTime));
    }

    QString m_strConfigHome;
    // Counts over the whole run, not per test, because the same object and the same path serve all
    // of them.
    int m_nWritten = 0;
};

int main(int argc, char** argv) {
    // QSettings finds its folder once, so the temporary home must be in place
    // before anything touches it.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString config = home.path() + "/config";
    qputenv("HOME", home.path().toUtf8());
    // On Unix QSettings looks here first and falls back to .config under HOME, so setting this
    // keeps the tests away from the real user's profile.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QCoreApplication app(argc, argv);
    QtProfileStoreTest test(config);
    return QTest::qExec(&test, argc, argv);
}

#include "QtProfileStoreTest.moc"
