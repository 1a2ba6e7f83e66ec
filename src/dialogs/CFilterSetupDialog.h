#pragma once

#include "forms/CRuleValidation.h"
#include "guikit/CRuleDialog.h"

class CFilterElement;
class CFilterEngine;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Dialog 171 "Filter Setup": edits one rule of a list. It opens with the
// rule's values and the controls of the list kind; OK refuses what
// CRuleValidation refuses (a blank friend, a blank or wrong header name, an
// empty comparison text) with a message and stays open, the cursor in the
// field to mend. What it gives back (Entry) is stored into the rule
// by CRuleValidation::Store.
//
// A rule read from a file may hold a condition its list does not offer: that
// one is offered too, at the end, so that OK never changes it unasked.
//
// Texts the user did not touch come back with the rule's own bytes, so that
// opening and confirming never changes a value that is not valid UTF-8.
class CFilterSetupDialog : public CRuleDialog {
    Q_OBJECT
public:
    CFilterSetupDialog(const CFilterEngine& engine, FilterList kind, const QString& listName,
                       const CFilterElement& rule, QWidget* parent = nullptr);

    // The controls' values; valid after OK.
    CRuleEntry Entry() const override;

    void accept() override;

    QLabel* IfText() const { return m_pIf; }
    QComboBox* AddressPart() const { return m_pAddressPart; }
    QComboBox* HeaderName() const { return m_pHeader; }
    QComboBox* Condition() const { return m_pCondition; }
    QLineEdit* Value() const { return m_pValue; }
    QCheckBox* CaseMatters() const { return m_pCase; }
    QComboBox* Action() const { return m_pAction; }
    QLabel* Picture() const { return m_pPicture; }
    QLabel* ActionLabel() const { return m_pActionLabel; }

private:
    // Hides the comparison text and "Case Matters" for conditions that compare with nothing.
    void ApplyConditionRule();
    static void SelectByData(QComboBox* box, int data);
    // The text box (the header box for a header rule) gets the focus with
    // its text selected.
    void FocusFirstField();

    FilterList m_eKind;
    CRuleEntry m_loaded;
    QString m_strLoadedValue;
    QString m_strLoadedHeader;
    QLabel* m_pIf = nullptr;
    QComboBox* m_pAddressPart = nullptr;
    QComboBox* m_pHeader = nullptr;
    QComboBox* m_pCondition = nullptr;
    QLineEdit* m_pValue = nullptr;
    QCheckBox* m_pCase = nullptr;
    QLabel* m_pActionLabel = nullptr;
    QComboBox* m_pAction = nullptr;
    QLabel* m_pPicture = nullptr;
};
