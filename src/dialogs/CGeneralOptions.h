/*
 * Declares an options page that edits the option values handed to it. The constructor creates the
 * controls, and ApplyRules brings ticks and enabled states back in line once the values have
 * changed. The accessors give out the live controls, so a caller that changes one changes the page
 * itself.
 */
#pragma once

#include "COptionsPage.h"

// Pointers are all this header needs of these classes. QCheckBox is not declared here, so it has
// to come through COptionsPage.h.
class CBrowseEdit;
class CSoundPlayer;
class QLabel;
class QToolButton;

// The General page: start-up and what happens when new mail arrives.
class CGeneralOptions : public COptionsPage {
    Q_OBJECT
public:
    CGeneralOptions(COptionsPages& values, CSoundPlayer* player, QWidget* parent = nullptr);
    void ApplyRules() override;

    QCheckBox* LoadOnStartupBox() const { return m_pLoadOnStartup; }
    QCheckBox* PlaySoundBox() const { return m_pPlaySound; }
    QCheckBox* StartEmailBox() const { return m_pStartEmail; }
    QCheckBox* HideBox() const { return m_pHide; }
    QCheckBox* ShowBox() const { return m_pShow; }
    QCheckBox* MessageBox() const { return m_pMessage; }
    QCheckBox* TopmostBox() const { return m_pTopmost; }
    QCheckBox* DesktopNotifyBox() const { return m_pDesktopNotify; }
    CBrowseEdit* SoundFile() const { return m_pSoundFile; }
    CBrowseEdit* EmailClient() const { return m_pEmailClient; }
    QToolButton* PlayButton() const { return m_pPlay; }
    QToolButton* StopButton() const { return m_pStop; }

private:
    // May be null: the play and stop handlers test it before use. The page does not delete it.
    CSoundPlayer* m_pPlayer;
    QCheckBox* m_pLoadOnStartup = nullptr;
    QCheckBox* m_pPlaySound = nullptr;
    QLabel* m_pSoundLabel = nullptr;
    CBrowseEdit* m_pSoundFile = nullptr;
    QToolButton* m_pPlay = nullptr;
    QToolButton* m_pStop = nullptr;
    QCheckBox* m_pStartEmail = nullptr;
    CBrowseEdit* m_pEmailClient = nullptr;
    QCheckBox* m_pHide = nullptr;
    QCheckBox* m_pShow = nullptr;
    QCheckBox* m_pMessage = nullptr;
    QCheckBox* m_pTopmost = nullptr;
    QCheckBox* m_pDesktopNotify = nullptr;
};
