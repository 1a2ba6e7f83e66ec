// Plays the bundled sound twice through CSoundPlayer, as the main window does
// for two checks with new mail, and reports on standard output what came of
// it: "beeps=N ended=0|1". The sound test runs it under the GStreamer set-up
// of each case, since GStreamer reads its plug-in path once per process.
#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTest>

#include <cstdio>

#include "guikit/CSoundPlayer.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CSoundPlayer player;
    bool ended = false;
    for (int round = 0; round < 2; ++round) {
        if (!player.Play(""))
            return 2;
        // A sound that plays runs to its end (the bundled one is short); a
        // failing backend reports its error within the same time.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && player.BeepCount() <= round) {
            auto* media = player.findChild<QMediaPlayer*>();
            if (media && media->mediaStatus() == QMediaPlayer::EndOfMedia) {
                ended = true;
                break;
            }
            QTest::qWait(50);
        }
    }
    std::printf("beeps=%d ended=%d\n", player.BeepCount(), ended ? 1 : 0);
    return 0;
}
