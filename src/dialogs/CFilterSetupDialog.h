#pragma once

#include <QDialog>

#include "filter/CRuleSetup.h"

class CFilterElement;
class CFilterEngine;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Dialog 171 "Filter Setup": edits one rule of a list. It opens with the
// rule's values and the controls of the list kind; OK refuses a blank friend
// (and a blank header name) with a message and stays open. What it gives
// back (Fields) is stored into the rule by CRuleSetup::Store.
//
// Texts the user did not touch come back with the rule's own bytes, so that
// opening and confirming never changes a value that is not valid UTF-8.
class CFilterSetupDialog : public QDialog {
    Q_OBJECT
public:
    CFilterSetupDialog(const CFilterEngine& engine, CRuleListKind kind, const QString& listName,
                       const CFilterElement& rule, QWidget* parent = nullptr);

    // The controls' values; valid after OK.
    CRuleSetup::CFields Fields() const;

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

    const CFilterEngine& m_engine;
    CRuleListKind m_eKind;
    CRuleSetup::CFields m_loaded;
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
