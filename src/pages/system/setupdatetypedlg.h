#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <QDate>
#include <memory>

namespace Ui { class CSetupDatetypeDlg; }

// The order and separator the recorder shows dates in: nine patterns and a
// preview of today's date in the chosen one. OK stores the chosen pattern's
// number; with none chosen (a stored number outside the list) the stored
// number stays. Cancel stores nothing.
class CSetupDatetypeDlg : public CSubDialog
{
    Q_OBJECT

public:
    static constexpr int kTypeCount = 9;

    // today: the date the preview shows; without one, the application's today.
    explicit CSetupDatetypeDlg(QWidget* parent = nullptr, QDate today = QDate());
    ~CSetupDatetypeDlg() override;

    int DateType() const { return m_nDateType; }

private:
    void OnInitDialog();
    void OnApply() override;
    void ShowPreview();
    // The entry the operator chose, -1 for none.
    int ChosenRow() const;

    std::unique_ptr<Ui::CSetupDatetypeDlg> ui;
    CSettingsBinder m_Binder;
    QString m_strToday;  // yyyyMMdd
    int m_nDateType = 0;
};
