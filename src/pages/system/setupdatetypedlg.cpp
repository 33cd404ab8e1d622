/*
 * Lists the date patterns in number order, binds the stored date type to the chosen row and
 * previews a date in that type. Loading sets both the row and m_nDateType. The selection handler
 * updates them only for an actual selection. ShowPreview renders m_strToday through
 * CConvertDateType with the current number.
 */
#include "pages/system/setupdatetypedlg.h"

#include "ui_setupdatetypedlg.h"

#include "app/configapp.h"
#include "store/convertdatetype.h"
#include "store/settingcatalogue.h"

namespace {

// In the order of their numbers.
const char* const kPatterns[CSetupDatetypeDlg::kTypeCount] = {
    "yyyy-MM-dd", "dd-MM-yyyy", "MM-dd-yyyy", "yyyy/MM/dd", "dd/MM/yyyy",
    "MM/dd/yyyy", "yyyy.MM.dd", "dd.MM.yyyy", "MM.dd.yyyy",
};

} // namespace

CSetupDatetypeDlg::CSetupDatetypeDlg(QWidget* parent, QDate today)
    : CSubDialog(parent), ui(std::make_unique<Ui::CSetupDatetypeDlg>()),
      m_strToday((today.isValid() ? today : GetConfigApp().Now().date()).toString(QStringLiteral("yyyyMMdd")))
{
    OnInitDialog();
}

CSetupDatetypeDlg::~CSetupDatetypeDlg() = default;

void CSetupDatetypeDlg::OnInitDialog()
{
    SetupForm(*ui);
    for (const char* pattern : kPatterns)
        ui->typeList->addItem(QLatin1String(pattern));

    m_Binder.Bind(Setting::DateType,
                  {[this](const QString& text) {
                       // Read as signed, so a stored negative number stays outside the list
                       // instead of becoming a row.
                       m_nDateType = SignedLeadingNumber(text);
                       // A number outside the list chooses no entry.
                       const bool listed = m_nDateType >= 0 && m_nDateType < kTypeCount;
                       ui->typeList->setCurrentRow(listed ? m_nDateType : -1);
                       if (!listed)
                           ui->typeList->clearSelection();
                   },
                   [this]() -> std::optional<QString> {
                       const int row = ChosenRow();
                       if (row < 0)
                           return std::nullopt;
                       return QString::number(row);
                   }});
    m_Binder.Load(0);
    ShowPreview();

    // The list makes a row current when it takes the focus without choosing
    // it; only a selection is the operator's choice.
    connect(ui->typeList, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = ChosenRow();
        // A cleared selection changes nothing, so m_nDateType and the preview keep the last
        // choice.
        if (row < 0)
            return;
        m_nDateType = row;
        ShowPreview();
    });
    ConnectButtons(ui->okButton, ui->cancelButton);
}

int CSetupDatetypeDlg::ChosenRow() const
{
    const QList<QListWidgetItem*> chosen = ui->typeList->selectedItems();
    return chosen.isEmpty() ? -1 : ui->typeList->row(chosen.first());
}

void CSetupDatetypeDlg::ShowPreview()
{
    const QString preview = CConvertDateType().GetConvertDate(m_strToday, m_nDateType);
    // An empty conversion leaves the preview text already shown.
    if (!preview.isEmpty())
        ui->previewEdit->setText(preview);
}

void CSetupDatetypeDlg::OnApply()
{
    m_Binder.Store(0);
    accept();
}
