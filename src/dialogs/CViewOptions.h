/*
 * Declares the Messages page of the Options sheet, with access to the controls that other code
 * needs to reach.
 */
#pragma once

#include "COptionsPage.h"

class CNumberSpin;
class QLabel;

// The Messages page: the e-mail list's looks, the add-sender questions and
// what a check downloads.
class CViewOptions : public COptionsPage {
    Q_OBJECT
public:
    // `values` must already be filled, as the controls take their starting state from it here.
    explicit CViewOptions(COptionsPages& values, QWidget* parent = nullptr);
    void ApplyRules() override;

    QCheckBox* QueryBlackBox() const { return m_pQueryBlack; }
    QCheckBox* AltColorsBox() const { return m_pAltColors; }
    QCheckBox* MonoTrayBox() const { return m_pMonoTray; }
    QCheckBox* DownloadAlwaysBox() const { return m_pDownloadAlways; }
    // The sheet puts the cursor here after refusing the size limit.
    CNumberSpin* SizeSpin() const { return m_pSize; }

private:
    QCheckBox* m_pQueryBlack = nullptr;
    QCheckBox* m_pAltColors = nullptr;
    QCheckBox* m_pMonoTray = nullptr;
    QCheckBox* m_pDownloadAlways = nullptr;
    CNumberSpin* m_pSize = nullptr;
    // Enabled and disabled as one group by ApplyRules; the widgets belong to their Qt parents, not
    // to this list.
    QList<QWidget*> m_arrDownloadControls;
};
