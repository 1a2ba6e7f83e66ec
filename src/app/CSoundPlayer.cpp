/*
 * Starts a sound file and returns while it plays. Play() picks the caller's file or the bundled
 * one, checks for a device and a file, and creates the player and its output on first use, to be
 * reused later.
 */
#include "CSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryFile>
#include <QUrl>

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
        // Kept only after both files opened, so a failed attempt is tried again next time.
        // QTemporaryFile deletes its file when destroyed, so the member must live as long as the
        // path is in use.
        m_pBundled = std::move(file);
    }
    return m_pBundled->fileName();
}

bool CSoundPlayer::Play(const QString& file) {
    if (QMediaDevices::defaultAudioOutput().isNull())
        return false;
    const QString path = file.isEmpty() ? BundledSound() : file;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (!m_pPlayer) {
        m_pPlayer = new QMediaPlayer(this);
        m_pOutput = new QAudioOutput(this);
        m_pPlayer->setAudioOutput(m_pOutput);
        // A playback error just stops the player, without a report.
        connect(m_pPlayer, &QMediaPlayer::errorOccurred, m_pPlayer, &QMediaPlayer::stop);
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
