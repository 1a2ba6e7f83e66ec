#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryFile;

// Plays the new-mail sound without waiting for it: the user's sound file, or
// the bundled "ding" when none is set.
//
// When the media backend cannot play (no audio output, a GStreamer without
// the elements the backend builds its player from, or a file it fails on),
// the desktop's beep sounds instead and the first such failure of the run is
// written as one line to the program's log output (standard error). The
// backend is never asked to build a player it would crash on.
class CSoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit CSoundPlayer(QObject* parent = nullptr);
    ~CSoundPlayer() override;

    // Returns false when there is no such file (nothing sounds); true when
    // the sound was started or the beep sounded in its place.
    bool Play(const QString& file);
    // Stops the sound that is playing, if any.
    void Stop();
    // The file played for an empty name.
    QString BundledSound();

    // Why the media backend cannot play here, or empty when it can.
    static QString BackendProblem();
    // How often the beep has sounded in place of a sound.
    int BeepCount() const { return m_nBeeps; }

private:
    void Beep(const QString& reason);

    std::unique_ptr<QTemporaryFile> m_pBundled;
    QMediaPlayer* m_pPlayer = nullptr;
    QAudioOutput* m_pOutput = nullptr;
    int m_nBeeps = 0;
    bool m_bLogged = false;
};
