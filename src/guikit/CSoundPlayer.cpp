#include "CSoundPlayer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>

#include <gst/gst.h>

namespace {

Q_LOGGING_CATEGORY(lcSound, "tarnwick.sound")

// The GStreamer elements Qt's backend builds every player from (the core
// elements, gstreamer1.0-plugins-base) and the sink it plays into
// (gstreamer1.0-plugins-good). It creates them without looking and crashes
// on the first one that is missing.
constexpr const char* kPlayerElements[] = {
    "filesrc",      "typefind",     "queue",  "input-selector", "fakesink",     "decodebin",
    "uridecodebin", "audioconvert", "volume", "audioresample",  "videoconvert", "autoaudiosink",
};

// The elements the registry lacks, found once per run: plug-ins are not
// installed while the program runs.
QStringList MissingElements() {
    static const QStringList missing = [] {
        QStringList names;
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            names << QString("GStreamer itself (%1)")
                         .arg(error ? QString::fromUtf8(error->message) : QString());
            if (error)
                g_error_free(error);
            return names;
        }
        for (const char* element : kPlayerElements) {
            if (GstElementFactory* factory = gst_element_factory_find(element))
                gst_object_unref(factory);
            else
                names << element;
        }
        return names;
    }();
    return missing;
}

} // namespace

CSoundPlayer::CSoundPlayer(QObject* parent) : QObject(parent) {}

CSoundPlayer::~CSoundPlayer() = default;

QString CSoundPlayer::BundledSound() {
    // The media backend reads plain files best, so the bundled sound is
    // copied out of the resources once.
    if (!m_pBundled) {
        auto file =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + "/tarnwick-ding-XXXXXX.wav");
        QFile source(":/sounds/ding.wav");
        if (!file->open() || !source.open(QIODevice::ReadOnly))
            return {};
        file->write(source.readAll());
        file->flush();
        m_pBundled = std::move(file);
    }
    return m_pBundled->fileName();
}

QString CSoundPlayer::BackendProblem() {
    const QStringList missing = MissingElements();
    if (!missing.isEmpty())
        return "GStreamer lacks " + missing.join(", ");
    if (QMediaDevices::defaultAudioOutput().isNull())
        return "there is no audio output";
    return {};
}

void CSoundPlayer::Beep(const QString& reason) {
    ++m_nBeeps;
    QApplication::beep();
    if (m_bLogged)
        return;
    m_bLogged = true;
    qCWarning(lcSound).noquote() << "Tarnwick cannot play sounds:" << reason
                                 << "- the desktop's beep sounds instead";
}

bool CSoundPlayer::Play(const QString& file) {
    const QString path = file.isEmpty() ? BundledSound() : file;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (const QString problem = BackendProblem(); !problem.isEmpty()) {
        Beep(problem);
        return true;
    }
    if (!m_pPlayer) {
        m_pPlayer = new QMediaPlayer(this);
        m_pOutput = new QAudioOutput(this);
        m_pPlayer->setAudioOutput(m_pOutput);
        connect(m_pPlayer, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& text) {
                    m_pPlayer->stop();
                    Beep(text);
                });
    }
    m_pPlayer->stop();
    m_pPlayer->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    m_pPlayer->play();
    return true;
}

void CSoundPlayer::Stop() {
    if (m_pPlayer)
        m_pPlayer->stop();
}
