/*
 * Shows pending configuration changes as a table, one row per change, in two modes. The review
 * constructor keeps a collect and a drop callback: Fill calls collect each time it runs, and
 * OnDrop (from the button or the Delete key) hands each selected change to drop, counts the ones
 * taken and refills. The preview constructor takes a fixed list, merges motion-area changes, shows
 * the summary notes above the table, and ends through Run with stage or cancel. Both constructors
 * build the form first and fill it last; PageOf and RowTexts turn each change into its owning page
 * and its cells.
 */
#include "setupwnd/pendingchangesdlg.h"

#include "ui_pendingchangesdlg.h"

#include "app/configapp.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/setuppage.h"
#include "store/settingcatalogue.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <set>

namespace {

using Kind = PendingChange::Kind;

// The codes are compared as text, both bounds included. Example: "12" lies between "10" and "15",
// and so does "100", because '0' sorts below '5' at the second character.
bool Between(const QString& code, const SettingRow& first, const SettingRow& last)
{
    return code >= QLatin1String(first.code) && code <= QLatin1String(last.code);
}

// The system family is edited on three pages and the dialogs they open.
int PageOfSystemSetting(const QString& code)
{
    // The checks run in order: the network range first, then the frame range, and any other code
    // goes to the system page.
    if (Between(code, Setting::RemotePort, Setting::FilteringIp))
        return CDlgConfigMain::PageNetwork;
    // Video loss and TV out are set up from the recording-frame page.
    if (Between(code, Setting::VideolossLinkControl, Setting::TvoutOsdFontName))
        return CDlgConfigMain::PageFrame;
    return CDlgConfigMain::PageSystem;
}

QString Lang(const char* key)
{
    return GetLangText(key);
}

QString SettingName(const QString& code)
{
    // A code the catalogue lacks is shown raw; every row read as motion areas shares one name,
    // because its areas appear as one change.
    const SettingRow* row = FindSettingRow(code.toStdString());
    if (row && row->reads.kind == SettingReading::MotionAreas)
        return Lang("W010037");  // the camera's areas, read together
    return row ? QString::fromUtf8(row->name) : code;
}

// A value as the page that edits it shows it.
QString ValueText(const QString& code, const QString& value)
{
    const SettingRow* row = FindSettingRow(code.toStdString());
    // A code with no catalogue row shows its stored text unchanged.
    if (!row)
        return value;
    // The value text is built from language lookups plus the board's video standard, both passed
    // to SettingValueText.
    const SettingWords words{[](const char* key) { return GetLangText(key); }, GetConfigApp().m_HwInfo.videoStandard};
    return SettingValueText(*row, value, words);
}

// Names the numbered item a change belongs to, showing the zero-based index from 1 (index 0 gives
// "... 1"). The family comes from the code's first character: '0', '8', '1' and '5' share one
// caption, while '3' and '4' each have their own. An empty code is treated as '7', which, like
// every other character, gives an empty cell.
QString SettingItem(const PendingChange& change)
{
    const QString number = QString::number(change.index + 1);
    switch (change.code.isEmpty() ? u'7' : change.code.at(0).unicode()) {
    case u'0':
    case u'8':
    case u'1':
    case u'5':
        return Lang("W010013") + u' ' + number;
    case u'3':
        return Lang("W010014") + u' ' + number;
    case u'4':
        return Lang("W010015") + u' ' + number;
    default:
        return {};
    }
}

} // namespace

// Review mode hides the summary and the stage button. Drop is reachable from the button and,
// through the table's event filter, from the Delete key. The drop button is enabled only while
// some row is selected.
CPendingChangesDlg::CPendingChangesDlg(QWidget* parent, Collect collect, Drop drop)
    : CSubDialog(parent), ui(std::make_unique<Ui::CPendingChangesDlg>()), m_Collect(std::move(collect)),
      m_Drop(std::move(drop))
{
    Build();
    ui->summaryText->hide();
    ui->stageButton->hide();
    connect(ui->dropButton, &QPushButton::clicked, this, &CPendingChangesDlg::OnDrop);
    // Without this filter, Delete would never reach eventFilter; the filter also checks that a
    // drop callback exists.
    ui->changeTable->installEventFilter(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->changeTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ui->dropButton->setEnabled(ui->changeTable->selectionModel()->hasSelection()); });
    // The first call to collect happens here, and every drop calls it again.
    Fill();
}

// Preview mode has no collect or drop callback, so Fill shows m_Changes as given, and both OnDrop
// and the Delete key do nothing.
CPendingChangesDlg::CPendingChangesDlg(QWidget* parent, std::vector<PendingChange> changes, const QStringList& summary)
    : CSubDialog(parent), ui(std::make_unique<Ui::CPendingChangesDlg>()), m_Changes(std::move(changes))
{
    // Read as the review reads them: a camera's motion areas are one change.
    JoinMotionAreaChanges(m_Changes, GetConfigApp().m_ConfigDB);
    Build();
    setWindowTitle(Lang("W010028"));
    // Before the import, the value shown is what is staged or in force now.
    ui->changeTable->setHorizontalHeaderLabels(
        {Lang("W010003"), Lang("W010004"), Lang("W010005"), Lang("W010029"), Lang("W010030")});
    ui->summaryText->setPlainText(summary.join(u'\n'));
    ui->summaryText->setVisible(!summary.isEmpty());
    // Every note in sight up to a point; beyond it the box scrolls.
    const int lines = std::min<int>(int(summary.size()), 8);
    const QMargins margins = ui->summaryText->contentsMargins();
    // With 3 notes, a line spacing of 15, top and bottom margins of 1 and a document margin of 4,
    // the height is 3*15 + 1 + 1 + 8 + 2 = 57. Ten notes still get only 8 lines of room.
    ui->summaryText->setFixedHeight(lines * ui->summaryText->fontMetrics().lineSpacing() + margins.top()
                                    + margins.bottom() + 2 * int(ui->summaryText->document()->documentMargin()) + 2);
    ui->dropButton->hide();
    ui->closeButton->setText(Lang("C010009"));
    ConnectButtons(ui->stageButton, ui->closeButton);
    Fill();
}

CPendingChangesDlg::~CPendingChangesDlg() = default;

// The dialog lives on the stack for one modal Run, and only an Accepted result counts as the
// choice to stage.
bool CPendingChangesDlg::ConfirmImport(QWidget* parent, std::vector<PendingChange> changes, const QStringList& summary)
{
    CPendingChangesDlg dialog(parent, std::move(changes), summary);
    return dialog.Run() == QDialog::Accepted;
}

// Shared set-up, run before either constructor touches the form. The header labels set here are
// the review's; the preview constructor replaces them afterwards.
void CPendingChangesDlg::Build()
{
    SetupForm(*ui);
    // Parented to the dark setup window, not to a page.
    CSetupPage::PaintText(this);

    QTableWidget* table = ui->changeTable;
    table->setHorizontalHeaderLabels(
        {Lang("W010003"), Lang("W010004"), Lang("W010005"), Lang("W010006"), Lang("W010007")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
}

QTableWidget* CPendingChangesDlg::Table() const
{
    return ui->changeTable;
}

int CPendingChangesDlg::PageOf(const PendingChange& change)
{
    // A setting is routed by the first character of its code. An empty code becomes ' ', which,
    // like any unlisted character, goes to the system-family split. A sound file goes to the
    // sensor page when its key starts with "Sensor" in any case, and to the motion page otherwise.
    switch (change.kind) {
    case Kind::Setting:
        switch (change.code.isEmpty() ? u' ' : change.code.at(0).unicode()) {
        case u'0':
        case u'8':
            return CDlgConfigMain::PageCamera;
        case u'1':
            return CDlgConfigMain::PageFrame;
        case u'3':
            return CDlgConfigMain::PageSensor;
        case u'4':
            return CDlgConfigMain::PageControl;
        case u'5':
            return CDlgConfigMain::PageMotion;
        case u'9':
            return CDlgConfigMain::PageUser;
        default:
            return PageOfSystemSetting(change.code);
        }
    case Kind::ScheduleDay:
        return CDlgConfigMain::PageSchedule;
    case Kind::SpecialDayStaged:
    case Kind::SpecialDayDeleted:
        return CDlgConfigMain::PageSpecialDay;
    case Kind::SoundFile:
        return change.key.startsWith(QLatin1String("Sensor"), Qt::CaseInsensitive) ? CDlgConfigMain::PageSensor
                                                                                    : CDlgConfigMain::PageMotion;
    case Kind::UserAdded:
    case Kind::UserField:
    case Kind::UserRemoved:
        return CDlgConfigMain::PageUser;
    }
    // Reached only for a kind value none of the cases above lists.
    return CDlgConfigMain::PageSystem;
}

QStringList CPendingChangesDlg::RowTexts(const PendingChange& change)
{
    // The page cell stays empty when FindPage knows no page for the index.
    const CDlgConfigMain::PageInfo* page = CDlgConfigMain::FindPage(PageOf(change));
    const QString pageName = page ? Lang(page->captionKey) : QString();
    const QString none = Lang("W010019");
    auto values = [&](const QString& before, const QString& after) {
        // A secret change hides both values: the in-force cell is empty and the staged cell holds
        // a fixed text.
        if (change.secret)
            return QStringList{QString(), Lang("W010027")};
        return QStringList{ValueText(change.code, before), ValueText(change.code, after)};
    };
    QStringList cells{pageName};
    switch (change.kind) {
    case Kind::Setting:
        cells << SettingName(change.code) << SettingItem(change) << values(change.before, change.after);
        break;
    case Kind::ScheduleDay: {
        // The language key is built from the index plus 1, zero-padded to four digits: index 0
        // gives "R010001" and index 11 gives "R010012".
        const QByteArray dayKey = QStringLiteral("R01%1").arg(change.index + 1, 4, 10, QChar(u'0')).toLatin1();
        // The item cell here is empty; the staged cell holds the change's cell count followed by a
        // word.
        cells << Lang("W010016") << Lang(dayKey.constData()) << QString()
              << QString::number(change.cells) + u' ' + Lang("W010017");
        break;
    }
    case Kind::SpecialDayStaged:
        // For special days, the in-force cell depends only on whether a value existed before,
        // never on what the value was.
        cells << Lang("W010018") << change.key << (change.before.isEmpty() ? none : Lang("W010020"))
              << Lang("W010021");
        break;
    case Kind::SpecialDayDeleted:
        cells << Lang("W010018") << change.key << (change.before.isEmpty() ? none : Lang("W010020"))
              << Lang("W010022");
        break;
    case Kind::SoundFile:
        // Only the file names are shown; their folders are stripped.
        cells << Lang("W010023") << change.key << QFileInfo(change.before).fileName()
              << QFileInfo(change.after).fileName();
        break;
    case Kind::UserAdded:
        cells << Lang("W010024") << change.key << none << Lang("W010025");
        break;
    case Kind::UserField:
        cells << SettingName(change.code) << change.key << values(change.before, change.after);
        break;
    case Kind::UserRemoved:
        // The removed user's key fills both the item cell and the in-force cell.
        cells << Lang("W010024") << change.key << change.key << Lang("W010026");
        break;
    }
    return cells;
}

// Rebuilds every row from scratch and keeps the current row by number, clamped to the new row
// count. Example: with row 5 current and 3 changes left after a drop, row 2 becomes current and
// selected. With no current row (keep is -1), row 0 becomes current without being selected, so the
// drop button stays disabled until a row is picked.
void CPendingChangesDlg::Fill()
{
    // Only the review has a collect callback; the preview keeps its fixed list.
    if (m_Collect)
        m_Changes = m_Collect();
    QTableWidget* table = ui->changeTable;
    const int keep = table->currentRow();
    table->clearContents();
    table->setRowCount(int(m_Changes.size()));
    for (int row = 0; row < int(m_Changes.size()); ++row) {
        const QStringList cells = RowTexts(m_Changes[size_t(row)]);
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnsToContents();
    // Every column but the last gets 12 pixels of room beyond its contents, capped at 220:
    // contents of 80 give 92, and contents of 250 give 220. The last column stretches to fill the
    // table.
    for (int column = 0; column < table->columnCount() - 1; ++column)
        table->setColumnWidth(column, std::min(table->columnWidth(column) + 12, 220));
    if (!m_Changes.empty())
        table->setCurrentCell(std::clamp(keep, 0, int(m_Changes.size()) - 1), 0,
                              keep < 0 ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->dropButton->setEnabled(table->selectionModel()->hasSelection());
}

void CPendingChangesDlg::OnDrop()
{
    if (!m_Drop)
        return;
    // A set gives each selected row once, in ascending order.
    std::set<int> rows;
    for (const QModelIndex& index : ui->changeTable->selectionModel()->selectedRows())
        rows.insert(index.row());
    // Row numbers refer to the list as it stood before this drop; it is reread only once, in Fill,
    // after every call. A row past the list's end is skipped, and only the drops the callback
    // reports as taken are counted.
    for (int row : rows)
        if (row < int(m_Changes.size()) && m_Drop(m_Changes[size_t(row)]))
            ++m_nDropped;
    Fill();
}

bool CPendingChangesDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Delete in the list drops the selected changes, as "Drop" does.
    if (m_Drop && watched == ui->changeTable && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDrop();
        // The key is consumed, so the table does not handle Delete as well.
        return true;
    }
    return CSubDialog::eventFilter(watched, event);
}
