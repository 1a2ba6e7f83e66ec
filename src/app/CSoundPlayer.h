#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryFile;

// Plays the new-mail sound without waiting for it: the user's sound file, or
// the bundled "ding" when none is set. Without an audio device, or with a
// file that cannot be played, nothing happens and nothing is reported.
class CSoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit CSoundPlayer(QObject* parent = nullptr);
    ~CSoundPlayer() override;

    // Returns false when nothing was started (no device, no such file).
    bool Play(const QString& file);
    // Stops the sound that is playing, if any.
    void Stop();
    // The file played for an empty name.
    QString BundledSound();

private:
    std::unique_ptr<QTemporaryFile> m_pBundled;
    QMediaPlayer* m_pPlayer = nullptr;
    QAudioOutput* m_pOutput = nullptr;
};
