/*
 * Shows the recorder's log for one day in a table, next to a month calendar on which logged days
 * are bold. Choosing a day or a log type goes through LoadSelectedDay, which in remote mode first
 * fetches the day's file through the session, and then StartReading. StartReading reads the file
 * on a one-thread pool and passes a Reading to OnReadingDone through a promise and the watcher.
 * Each reading is numbered, and m_nReading, its atomic copy m_pLatest and m_nShown let a later
 * choice give up or drop an earlier one. A whole-day reading also fills the two time lists that
 * OnSearch uses to reread the same day over a narrower range; printing and deleting a range of
 * past days work from the same folder and session.
 */
#include "pages/users/infologdlg.h"

#include "ui_infologdlg.h"

#include "app/configapp.h"
#include "app/recorderlink.h"
#include "app/requestbatch.h"
#include "platform/gui/prompter.h"
#include "store/settingcatalogue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractTableModel>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QSet>
#include <QStringListModel>
#include <QTextCharFormat>

namespace {

// Subfolder of the application's files directory that holds one "yyyyMMdd.log" file per day; in
// remote mode it is also the folder named in every request to the recorder.
const QString kLogFolder = QStringLiteral("LOG");
// The recorder's index of log days, read from the log folder in remote mode only; local mode lists
// the folder itself.
const QString kLogList = QStringLiteral("Log.lst");

// A day's file name, made from the stem that CDayLogFile::Stem gives for a date.
QString LogFileName(const QString& stem)
{
    return stem + QStringLiteral(".log");
}

} // namespace

// What one reading of a day file gives the page.
struct CInfoLogDlg::Reading
{
    // Sequence number taken from m_nReading; OnReadingDone shows the reading only while this is
    // still the latest number.
    int number;
    QString stem;
    // True when no time range was given; only such a reading fills times and sets the listed day.
    bool wholeDay;
    // Print heading, built when the reading starts so it matches the combos as they were at that
    // moment.
    QString heading;
    // Set on the reader thread before the result is published; the model and the page share it
    // afterwards.
    std::shared_ptr<const CDayLogFile> file;
    // Time choices for the two range combos; left empty for a ranged reading.
    QStringList times;
};

// The list's rows, read from the day file on demand: a day of many entries
// costs no item per row.
class CInfoLogDlg::EntryModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Resetting around the swap makes attached views drop every row and ask rowCount again, so a
    // null file empties the list.
    void SetFile(std::shared_ptr<const CDayLogFile> file)
    {
        beginResetModel();
        m_pFile = std::move(file);
        endResetModel();
    }
    // Section 0 is the time column and section 1 the detail; header views are told both changed.
    void SetHeaders(const QString& time, const QString& detail)
    {
        m_Headers[0] = time;
        m_Headers[1] = detail;
        emit headerDataChanged(Qt::Horizontal, 0, 1);
    }

    // A flat table: child indexes have no rows, and no file means no rows.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_pFile ? 0 : int(m_pFile->Count());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    // Only display text is given: column 0 is the entry's time and any other column its detail,
    // both read from the file for that row.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || !m_pFile)
            return {};
        return index.column() == 0 ? m_pFile->Time(index.row()) : m_pFile->Detail(index.row());
    }
    // Only the two horizontal headings come from this model; vertical headers fall back to the
    // base class, which numbers rows.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
            return m_Headers[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    std::shared_ptr<const CDayLogFile> m_pFile;
    QString m_Headers[2];
};

CInfoLogDlg::CInfoLogDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CInfoLogDlg>())
{
    // One thread, so readings run one after another; together with clear() in StartReading, a
    // queued stale reading never starts.
    m_Reader.setMaxThreadCount(1);
    // Fires for whichever future StartReading handed the watcher last.
    connect(&m_Watcher, &QFutureWatcherBase::finished, this, &CInfoLogDlg::OnReadingDone);
}

CInfoLogDlg::~CInfoLogDlg() = default;

void CInfoLogDlg::OnInitDialog()
{
    // The form's widgets exist only from this call on; the constructor only creates the ui holder.
    ui->setupUi(this);

    m_pModel = new EntryModel(this);
    // The spaces after the time heading widen the measurement TimeColumnWidth takes of it.
    m_pModel->SetHeaders(QStringLiteral("%1   ").arg(GetLangText("L010001")), GetLangText("L010003"));
    ui->logList->setModel(m_pModel);
    ui->logList->horizontalHeader()->setStretchLastSection(true);
    QFont listFont = ui->logList->font();
    listFont.setPixelSize(12);
    listFont.setWeight(QFont::Normal);
    ui->logList->setFont(listFont);
    // Each row is four pixels taller than a line of the 12-pixel font.
    ui->logList->verticalHeader()->setDefaultSectionSize(ui->logList->fontMetrics().height() + 4);
    // Resizes of the viewport reach eventFilter, which refits the time column.
    ui->logList->viewport()->installEventFilter(this);

    // The calendar opens on the application's today, not the system's.
    const QDate today = GetConfigApp().Now().date();
    ui->calendar->setSelectedDate(today);
    ui->calendar->setCurrentPage(today.year(), today.month());
    const QDate yesterday = today.addDays(-1);
    // Yesterday is the latest day OnDeleteLog accepts, so the default range passes its checks.
    ui->deleteFromDate->setDate(yesterday);
    ui->deleteToDate->setDate(yesterday);
    // Three log types, in the order in which kTypes maps them to type numbers.
    for (const char* key : {"L010004", "L010005", "L010006"})
        ui->typeCombo->addItem(GetLangText(key));
    ui->typeCombo->setCurrentIndex(0);

    m_pFromTimes = new QStringListModel(this);
    m_pToTimes = new QStringListModel(this);
    ui->fromCombo->setModel(m_pFromTimes);
    ui->toCombo->setModel(m_pToTimes);

    // The calendar's own parts: its buttons reachable by Tab too; those that
    // show no text named by their tool tip (Qt's text), or else by the calendar.
    for (QWidget* part : ui->calendar->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(part) && part->focusPolicy() == Qt::NoFocus)
            part->setFocusPolicy(Qt::TabFocus);
        if (part->focusPolicy() == Qt::NoFocus)
            continue;
        // Only parts with no accessible name of their own get one; a name already set stays.
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(part);
        if (accessible && accessible->text(QAccessible::Name).isEmpty())
            part->setAccessibleName(part->toolTip().isEmpty() ? GetLangText("L010007") : part->toolTip());
    }

    // A new type and a new day both reread the selected day from the start.
    connect(ui->typeCombo, &QComboBox::currentIndexChanged, this, &CInfoLogDlg::LoadSelectedDay);
    connect(ui->calendar, &QCalendarWidget::selectionChanged, this, &CInfoLogDlg::LoadSelectedDay);
    // Turning the calendar's page marks the logged days of the new month and then rereads the
    // selected day.
    connect(ui->calendar, &QCalendarWidget::currentPageChanged, this, &CInfoLogDlg::MarkMonth);
    connect(ui->searchButton, &QPushButton::clicked, this, &CInfoLogDlg::OnSearch);
    connect(ui->printButton, &QPushButton::clicked, this, &CInfoLogDlg::OnPrint);
    connect(ui->deleteButton, &QPushButton::clicked, this, &CInfoLogDlg::OnDeleteLog);

    // Marks the opening month and, through it, starts the first reading.
    MarkMonth();
}

bool CInfoLogDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The time column follows the list's width; other events pass on unchanged.
    if (watched == ui->logList->viewport() && event->type() == QEvent::Resize)
        ui->logList->setColumnWidth(0, TimeColumnWidth());
    return CSetupPage::eventFilter(watched, event);
}

int CInfoLogDlg::TimeColumnWidth() const
{
    // A tenth of the list, yet never narrower than a time and its heading.
    const QFontMetrics metrics(ui->logList->font());
    const QString heading = m_pModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
    const int text = std::max(metrics.horizontalAdvance(QStringLiteral("00:00:00")), metrics.horizontalAdvance(heading));
    // For a 900-pixel viewport and a time text 60 pixels wide, 900/10 = 90 beats 60 + 12 = 72, so
    // the column is 90 pixels; at 500 pixels it is 72.
    return std::max(int(ui->logList->viewport()->width() / 10.0), text + 12);
}

bool CInfoLogDlg::IsLocal() const
{
    // Configuration type 1 is local mode; any other value works through the session.
    return GetConfigApp().m_nConfigType == 1;
}

QString CInfoLogDlg::LogFolder() const
{
    const QString files = GetConfigApp().FilesDir();
    // Empty when no files directory is known, which leaves the day list and every reading empty.
    return files.isEmpty() ? QString() : files + kLogFolder + u'/';
}

bool CInfoLogDlg::IsReading() const
{
    // True while a started reading has not been shown yet; equal numbers mean the list shows the
    // latest reading, and both start at zero.
    return m_nShown != m_nReading;
}

void CInfoLogDlg::Message(const char* key) const
{
    // Shows the keyed text under the caption used by every message on the page.
    GetConfigApp().Prompter().MessageBox(const_cast<CInfoLogDlg*>(this), GetLangText(key), GetLangText("A010019"));
}

QList<QDate> CInfoLogDlg::LoggedDays(bool nonEmpty) const
{
    const QString folder = LogFolder();
    if (folder.isEmpty())
        return {};
    // Local mode lists the folder itself; nonEmpty is passed on there and plays no part in the
    // remote index.
    if (IsLocal())
        return CDayLogFile::DaysInFolder(folder, nonEmpty);
    QFile list(folder + kLogList);
    // An index larger than the list limit, or one that cannot be opened, gives no days, so nothing
    // is marked and nothing is deleted.
    if (list.size() > CDayLogFile::kMaxListSize || !list.open(QIODevice::ReadOnly))
        return {};
    // Each date once, however often the recorder's index repeats it: a range
    // delete sends one request a day.
    QList<QDate> days;
    QSet<QDate> seen;
    // Days keep the order in which they first appear.
    for (const QDate& day : CDayLogFile::DaysInList(list.readAll())) {
        if (!seen.contains(day)) {
            seen.insert(day);
            days << day;
        }
    }
    return days;
}

void CInfoLogDlg::MarkMonth()
{
    // Set and unset around the listing, which may scan a whole folder.
    setCursor(Qt::WaitCursor);
    QCalendarWidget* calendar = ui->calendar;
    // A null date clears the formats of every date, so the previous month's marks are removed.
    calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat logged;
    logged.setFontWeight(QFont::Bold);
    logged.setForeground(QColor(0x00, 0x50, 0xC8));
    // Only dates in the month on show are marked.
    for (const QDate& day : LoggedDays(true)) {
        if (day.year() == calendar->yearShown() && day.month() == calendar->monthShown())
            calendar->setDateTextFormat(day, logged);
    }
    unsetCursor();
    // Every marking pass ends by reading the selected day again.
    LoadSelectedDay();
}

void CInfoLogDlg::LoadSelectedDay()
{
    // The stem of the selected date names the day's file.
    const QString stem = CDayLogFile::Stem(ui->calendar->selectedDate());
    if (!IsLocal()) {
        IRecorderLink* session = GetConfigApp().m_pSession;
        setCursor(Qt::WaitCursor);
        // The batch lasts to the end of this block, so it spans the single request.
        CRequestBatch batch(QStringLiteral("Reading the log"));
        // With no session, or a refused request, nothing is read and the list and time combos keep
        // what they show.
        const bool fetched = session && session->ReqConfigFile(kLogFolder, LogFileName(stem));
        unsetCursor();
        if (!fetched)
            return;
    }
    // The time lists empty now and are refilled only when this whole-day reading is shown.
    m_pFromTimes->setStringList({});
    m_pToTimes->setStringList({});
    // No range means the whole day.
    StartReading(stem, std::nullopt);
}

void CInfoLogDlg::StartReading(const QString& stem, std::optional<CDayLogFile::Range> range)
{
    setCursor(Qt::WaitCursor);
    // The list is emptied and hidden until OnReadingDone shows the new result.
    m_pModel->SetFile(nullptr);
    ui->logList->hide();
    ui->cutLabel->hide();

    auto reading = std::make_shared<Reading>();
    // Pre-increment makes the first reading number 1, so m_nShown's initial 0 never matches a
    // reading.
    reading->number = ++m_nReading;
    // Published for the reader thread, whose Read call checks it to learn whether its reading is
    // still wanted.
    m_pLatest->store(reading->number);
    reading->stem = stem;
    reading->wholeDay = !range;
    // A printout must say which day, log and hours its rows are.
    QStringList heading;
    const QString site = ReadSetting(GetConfigApp().m_ConfigDB, Setting::SiteName, 0).simplified();
    if (!site.isEmpty())
        heading << site;
    // A stem that is not a valid date is printed as it stands.
    const QDate day = QDate::fromString(stem, QStringLiteral("yyyyMMdd"));
    heading << (day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : stem) << ui->typeCombo->currentText()
            << (range ? ui->fromCombo->currentText() + QStringLiteral(" - ") + ui->toCombo->currentText()
                      : QStringLiteral("00:00:00 - 23:59:59"));
    // The parts are joined by three spaces: the site name if set, the day as yyyy-MM-dd, the type
    // text, and "00:00:00 - 23:59:59" for a whole day.
    reading->heading = heading.join(QStringLiteral("   "));
    const QString folder = LogFolder();
    // No folder means no path, and the reader then delivers an empty file.
    const QString path = folder.isEmpty() ? QString() : folder + LogFileName(stem);
    // The clamp turns a combo with nothing selected (index -1) into the first type.
    const int type = kTypes[std::clamp(ui->typeCombo->currentIndex(), 0, 2)];

    // Shared with the task so it outlives this call; the watcher holds its future.
    auto promise = std::make_shared<QPromise<std::shared_ptr<Reading>>>();
    promise->start();
    m_Watcher.setFuture(promise->future());
    m_Reader.clear();  // readings not begun yet are wanted no more
    // Off the window's thread: a day of many entries keeps the window responsive.
    m_Reader.start([promise, reading, path, type, range, latest = m_pLatest] {
        auto file = std::make_shared<CDayLogFile>();
        // A large day read for a choice the operator has left is given up.
        if (!path.isEmpty())
            file->Read(path, type, range, [&] { return latest->load() == reading->number; });
        if (reading->wholeDay)
            reading->times = file->TimeChoices();
        reading->file = std::move(file);
        // The single result the future carries; finish() then raises the watcher's finished signal
        // on the window's thread.
        promise->addResult(reading);
        promise->finish();
    });
}

void CInfoLogDlg::OnReadingDone()
{
    const QFuture<std::shared_ptr<Reading>> future = m_Watcher.future();
    // A future without a result brings nothing to show.
    if (future.resultCount() == 0)
        return;
    const std::shared_ptr<Reading> reading = future.result();
    if (reading->number != m_nReading)
        return;  // a later reading replaced it
    // From here on IsReading is false again.
    m_nShown = reading->number;
    m_pModel->SetFile(reading->file);
    m_strPrintHeading = reading->heading;
    if (reading->wholeDay) {
        m_pFromTimes->setStringList(reading->times);
        m_pToTimes->setStringList(reading->times);
        // Both combos start with no time chosen.
        ui->fromCombo->setCurrentIndex(-1);
        ui->toCombo->setCurrentIndex(-1);
        // Only a whole-day reading changes the day OnSearch rereads; a ranged reading stays on the
        // same day.
        m_strDay = reading->stem;
    }
    const CDayLogFile& file = *reading->file;
    // The note appears when the file found more entries than it holds; for example, Count 5000 and
    // Found 7200 put both numbers into the L010024 text.
    ui->cutLabel->setVisible(file.Found() > file.Count());
    if (file.Found() > file.Count())
        ui->cutLabel->setText(GetConfigApp().FormatLangText(QStringLiteral("L010024"), "dd",
                                                            {qlonglong(file.Count()), qlonglong(file.Found())}));
    ui->logList->show();
    // The row count kept for RowsListed.
    m_nRows = m_pModel->rowCount();
    unsetCursor();
}

void CInfoLogDlg::OnSearch()
{
    // Both ends come from the combos' text, and each missing or unreadable end gets its own
    // message.
    const auto from = CDayLogFile::TimeValue(ui->fromCombo->currentText());
    if (!from) {
        Message("L010015");
        return;
    }
    const auto to = CDayLogFile::TimeValue(ui->toCombo->currentText());
    if (!to) {
        Message("L010016");
        return;
    }
    // Equal ends pass; only a reversed range is refused.
    if (*from > *to) {
        Message("L010017");
        return;
    }
    // The listed day is searched rather than the calendar's selection, so the rows stay on the day
    // whose times were offered.
    StartReading(m_strDay, CDayLogFile::Range{*from, *to});
}

void CInfoLogDlg::OnPrint()
{
    // High resolution, so PrintList's 600-dpi positions are scaled onto the printer's own dots.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Only printing the whole list is offered, since PrintList has no selection or page ranges.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Printing to a file stays offered: on this system it writes a PDF.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Nothing is printed if the dialog is cancelled.
    if (GetConfigApp().Prompter().ExecDialog(&dialog) != QDialog::Accepted)
        return;
    PrintList(printer);
}

void CInfoLogDlg::PrintList(QPrinter& printer) const
{
    printer.setDocName(QStringLiteral("Log Data Print"));
    QPainter painter;
    // If the painter cannot start on the printer, printing ends without a message.
    if (!painter.begin(&printer))
        return;
    // Places are given in dots of a 600-dpi printer, rows from the top of the printable area.
    const double dot = printer.resolution() / 600.0;
    // The printable area, in the printer's pixels.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // 86 equals signs: the rule under the headings and under a full page.
    const QString rule(86, u'=');
    QFont font = ui->logList->font();
    font.setPointSizeF(10);
    // The rule spans the page's width at most.
    const double ruleWidth = QFontMetricsF(font, &printer).horizontalAdvance(rule);
    if (100 * dot + ruleWidth > page.width())
        font.setPointSizeF(10 * (page.width() - 100 * dot) / ruleWidth);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    // Row 61, the page number below the last rule, must end on the page.
    const double h = std::min(metrics.lineSpacing(), page.height() / 62.0);
    // Rows are counted from the top of the printable area; adding the ascent puts each baseline
    // below the top of its row.
    const auto text = [&](int row, int x, const QString& s) {
        painter.drawText(QPointF(x * dot, row * h + metrics.ascent()), s);
    };
    const int count = m_pModel->rowCount();
    // Ceiling division with at least one page: 0 rows print one page of headings, and 105 rows
    // print three pages.
    const int pages = std::max(1, (count + kRowsPerPage - 1) / kRowsPerPage);
    int next = 0;
    int pageNumber = 0;
    // As a do-while, the first page is always printed, even for an empty list.
    do {
        ++pageNumber;
        text(3, 100, m_strPrintHeading);
        text(5, 250, GetLangText("L010001"));
        text(5, 800, GetLangText("L010002"));
        text(5, 1400, GetLangText("L010003"));
        text(6, 100, rule);
        int row = 7;
        // Rows 7 to 58 hold entries; a page ends when they are full or the list runs out.
        for (; row < 7 + kRowsPerPage && next < count; ++row, ++next) {
            text(row, 250, m_pModel->index(next, 0).data().toString());
            text(row, 800, m_pModel->index(next, 1).data().toString());
        }
        // The closing rule is drawn only under a full page.
        if (row == 7 + kRowsPerPage)
            text(row, 100, rule);
        // Row 61 holds the page number and page count, formatted by the L010023 text.
        text(7 + kRowsPerPage + 2, 100,
             GetConfigApp().FormatLangText(QStringLiteral("L010023"), "dd", {pageNumber, pages}));
        // A new page starts only while rows remain, so there is no blank last page.
        if (next < count)
            printer.newPage();
    } while (next < count);
    painter.end();
}

void CInfoLogDlg::OnDeleteLog()
{
    const QDate from = ui->deleteFromDate->date();
    const QDate to = ui->deleteToDate->date();
    const QDate today = GetConfigApp().Now().date();
    // A range whose start is after its end, or not in the past, is refused first; then one that
    // reaches today or later.
    if (from > to || from >= today) {
        Message("L010018");
        return;
    }
    if (to >= today) {
        Message("L010019");
        return;
    }
    CConfigApp& app = GetConfigApp();
    // The question shows the dates in the same format as the date box.
    const QString format = ui->deleteFromDate->displayFormat();
    const QString question = app.FormatLangText(QStringLiteral("L010022"), "ss",
                                                {from.toString(format), to.toString(format)});
    if (app.Prompter().MessageBox(this, question, GetLangText("A010019"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Question)
        != QMessageBox::Yes)
        return;

    // Only days that have a log: a range of years asks for no request per day.
    IRecorderLink* session = IsLocal() ? nullptr : app.m_pSession;
    // The recorder's index says which days it has; without a fresh copy the marks could be of days long gone.
    const auto readIndex = [this, &app, session](const QString& failure) {
        if (session->ReqConfigFile(kLogFolder, kLogList))
            return true;
        app.Prompter().MessageBox(this, failure.arg(session->LastRequestError()), GetLangText("A010019"),
                                  QMessageBox::Ok, QMessageBox::Warning);
        return false;
    };
    int deleted = 0;
    qsizetype chosen = 0;
    bool cancelled = false;
    {
        // The batch covers the index request and every delete; its scope ends before the final
        // index read.
        CRequestBatch batch(QStringLiteral("Deleting log days"));
        // If the index cannot be fetched, the function returns with nothing deleted.
        if (session && !readIndex(QStringLiteral("The recorder's list of log days could not be read (%1); nothing was deleted.")))
            return;
        QStringList names;
        // All known days, empty ones included, filtered to those within the range.
        for (const QDate& day : LoggedDays(false)) {
            if (day >= from && day <= to)
                names << LogFileName(CDayLogFile::Stem(day));
        }
        chosen = names.size();
        // The batch's count is the number of days to delete, with one step per day.
        batch.SetCount(int(chosen));
        for (const QString& name : names) {
            // Cancelling stops before the next day; days already done stay deleted.
            if (batch.Cancelled())
                break;
            batch.Step();
            // Each success counts once; a failed removal is not counted.
            if (IsLocal())
                deleted += QFile::remove(LogFolder() + name) ? 1 : 0;
            else if (session)
                deleted += session->SendCommandDelFile(kLogFolder, name) ? 1 : 0;
        }
        // Read before the batch goes out of scope.
        cancelled = batch.Cancelled();
    }
    // The recorder rewrote its index; marks follow it. Asked after a cancel too.
    if (session && deleted)
        readIndex(QStringLiteral("The logs were deleted, but the recorder's list of log days could not be read again (%1); "
                                 "the marked days may be out of date."));
    // A cancel reports deleted against chosen; otherwise a run that deleted nothing, including an
    // empty range, gets L010021.
    if (cancelled)
        app.Prompter().MessageBox(this,
                                  QStringLiteral("Deleting was cancelled: the logs of %1 of %2 days were deleted.")
                                      .arg(deleted)
                                      .arg(chosen),
                                  GetLangText("A010019"));
    else if (deleted == 0)
        Message("L010021");
    // The marks are redrawn from what is known now, and the selected day is read again.
    MarkMonth();
}
