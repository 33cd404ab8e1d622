/*
 * Tests CInfoLogDlg, which lists the entries of one type from the day log of the calendar's
 * selected day and can narrow them to a time range, print them and delete past days' logs. Day
 * files live under LOG, named by CDayLogFile::Stem (as 20240210) with .log. Remote fixtures set
 * config type 2 and a session that fetches and deletes the recorder's files. Reading runs in the
 * background, so every helper that reloads waits until IsReading is false. The scripted prompter
 * records boxes, answers, modal dialogs and progress boxes, and FixedClock pins the application's
 * today.
 */
#include "basefixture.h"
#include "fakesession.h"
#include "fixedclock.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "entry/requestwaiter.h"
#include "pages/users/infologdlg.h"
#include "store/daylogfile.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QLabel>
#include <QTime>
#include <QTableView>
#include <QTextCharFormat>
#include <QTest>

#include <memory>

namespace {

// The day the tests write kDayLog for; its stem is "20240210".
const QDate kDay(2024, 2, 10);

// Types 2, 3 and 1 in the type list's order; times repeat, fields collapse,
// a detail holds a comma, the last line is still being written.
const QByteArray kDayLog = "2,08:00:00,Start\n"
                           "3,08:00:00,Camera 1 motion\n"
                           "1,08:00:05,Sensor 2\n"
                           "2,08:00:00,Disk ok\n"
                           "2,09:30:00,Login administrator\n"
                           "2,,09:30:00,,Apply by administrator\n"
                           "3,09:30:01,Camera 2 motion\n"
                           "2,12:00:00,Shutdown, normal\n"
                           "2,13:00:00,Half written";

class InfoLogDlgTest : public BaseFixture
{
protected:
    // The config app must not keep a pointer to the session, which a derived fixture owns and
    // destroys with itself.
    void TearDown() override
    {
        page.reset();
        GetConfigApp().m_pSession = nullptr;
        BaseFixture::TearDown();
    }

    void WriteLog(QDate day, const QByteArray& text) const
    {
        // Day logs go to LOG in the base folder, which is where the page reads them unless a
        // session is set.
        WriteFile("LOG/" + CDayLogFile::Stem(day) + ".log", text);
    }

    CInfoLogDlg& Open()
    {
        page = std::make_unique<CInfoLogDlg>(nullptr);
        page->Create();
        page->resize(820, 600);
        page->show();
        // Opening already starts a read, so Open returns only once it has finished.
        Wait();
        return *page;
    }
    void Wait()
    {
        // qWaitFor keeps processing events while it polls, up to 10 s, so the background read can
        // report back.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !page->IsReading(); }, 10000));
    }
    template <typename T>
    T* Child(const char* name) const
    {
        T* child = page->findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
    QCalendarWidget* Calendar() const { return Child<QCalendarWidget>("calendar"); }
    void ShowDay(QDate day)
    {
        // Selecting a date starts a new read, hence the wait.
        Calendar()->setSelectedDate(day);
        Wait();
    }
    void PickType(int index)
    {
        Child<QComboBox>("typeCombo")->setCurrentIndex(index);
        Wait();
    }
    void Click(const char* button)
    {
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
    }
    // "time|detail" of every row the list shows.
    QStringList Rows() const
    {
        const QAbstractItemModel* model = Child<QTableView>("logList")->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, 0).data().toString() + u'|' + model->index(r, 1).data().toString();
        return rows;
    }
    QStringList Choices(const char* combo) const
    {
        const QComboBox* box = Child<QComboBox>(combo);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    bool Marked(QDate day) const
    {
        // A day with a log is marked by bold text in the calendar.
        return Calendar()->dateTextFormat(day).fontWeight() == QFont::Bold;
    }
    void Search(const QString& from, const QString& to)
    {
        auto* fromBox = Child<QComboBox>("fromCombo");
        auto* toBox = Child<QComboBox>("toCombo");
        // findText of an empty string gives -1, which leaves the combo with nothing chosen; the
        // refused search cases rely on that.
        fromBox->setCurrentIndex(fromBox->findText(from));
        toBox->setCurrentIndex(toBox->findText(to));
        Click("searchButton");
        Wait();
    }
    // Deletes the logs of the days from..to (the question answered as scripted).
    void Delete(QDate from, QDate to)
    {
        // The two date pickers set the range; the deletion itself starts with the button.
        Child<QDateEdit>("deleteFromDate")->setDate(from);
        Child<QDateEdit>("deleteToDate")->setDate(to);
        Click("deleteButton");
        Wait();
    }

    std::unique_ptr<CInfoLogDlg> page;
};

TEST_F(InfoLogDlgTest, TheChosenDayListsTheEntriesOfTheChosenType)
{
    WriteLog(kDay, kDayLog);
    Open();
    ShowDay(kDay);
    // The combo's order maps System, Event and Alarm log to types 2, 3 and 1 of kDayLog.
    EXPECT_EQ(Choices("typeCombo"), (QStringList{"System log", "Event log", "Alarm log"}));
    // Of the type 2 lines, "Half written" has no line end and is left out, and "Shutdown, normal"
    // shows as "Shutdown" alone. The time combos offer each distinct time once, and index 0 at the
    // end checks that going back lists the same.
    const struct
    {
        int index;
        QStringList rows;
        QStringList times;
    } cases[] = {
        {0,
         {"08:00:00|Start", "08:00:00|Disk ok", "09:30:00|Login administrator", "09:30:00|Apply by administrator",
          "12:00:00|Shutdown"},
         {"08:00:00", "09:30:00", "12:00:00"}},
        {1, {"08:00:00|Camera 1 motion", "09:30:01|Camera 2 motion"}, {"08:00:00", "09:30:01"}},
        {2, {"08:00:05|Sensor 2"}, {"08:00:05"}},
        {0,
         {"08:00:00|Start", "08:00:00|Disk ok", "09:30:00|Login administrator", "09:30:00|Apply by administrator",
          "12:00:00|Shutdown"},
         {"08:00:00", "09:30:00", "12:00:00"}},
    };
    for (const auto& c : cases) {
        PickType(c.index);
        EXPECT_EQ(Rows(), c.rows) << c.index;
        EXPECT_EQ(Choices("fromCombo"), c.times) << c.index;
        EXPECT_EQ(Choices("toCombo"), c.times) << c.index;
        // No time is chosen after a reload, so a search always has to pick both ends.
        EXPECT_EQ(Child<QComboBox>("fromCombo")->currentIndex(), -1) << "no time is preselected";
        EXPECT_EQ(Child<QComboBox>("toCombo")->currentIndex(), -1);
        EXPECT_EQ(page->RowsListed(), c.rows.size());
        EXPECT_EQ(page->DayListed(), "20240210");
    }
    auto* list = Child<QTableView>("logList");
    EXPECT_TRUE(list->isVisible());
    // The header keeps its trailing blanks.
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "Time   ");
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "Description");
    // A tenth of a wide list; a narrow one still shows a whole time.
    EXPECT_GE(list->columnWidth(0), list->fontMetrics().horizontalAdvance("00:00:00"));
    page->resize(2400, 600);
    QCoreApplication::processEvents();
    // Once wide enough, the time column is a tenth of the viewport's width.
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width() / 10);

    // A day without a log lists nothing and says nothing.
    ShowDay(kDay.addDays(1));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Choices("fromCombo").isEmpty());
    EXPECT_EQ(page->DayListed(), "20240211");
    EXPECT_TRUE(prompter->boxes.isEmpty());
}

// Past kMaxEntries the list stops and a note says how many there were; a time range still reaches
// entries beyond the cut.
TEST_F(InfoLogDlgTest, ADayLargerThanTheListSaysSoAndATimeRangeReachesTheRest)
{
    const qsizetype entries = CDayLogFile::kMaxEntries + 50;
    QByteArray text;
    text.reserve(entries * 24);
    for (qsizetype i = 0; i < entries; ++i)
        text += CDayLogFile::Line(2, QTime(0, 0).addSecs(int(i * 86399 / entries)), QString::number(i));
    WriteLog(kDay, text);
    Open();
    ShowDay(kDay);
    auto* note = Child<QLabel>("cutLabel");
    EXPECT_EQ(page->RowsListed(), CDayLogFile::kMaxEntries);
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("The list shows the first %1 of the %2 entries found. Choose a time range to see the others.")
                                .arg(CDayLogFile::kMaxEntries)
                                .arg(entries));
    // The time combos cover every entry of the day, not only the listed ones.
    EXPECT_EQ(Choices("toCombo").constLast(), "23:59:58") << "the times of every entry are offered";

    // This range holds fewer entries than the cut, so the note hides and the last entry of the day
    // is listed.
    Search("23:00:00", "23:59:58");
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(Rows().constLast(), "23:59:58|" + QString::number(entries - 1));

    ShowDay(kDay.addDays(1));
    EXPECT_FALSE(note->isVisible());
}

// Both ends of the range are included, and the file's line ends do not change what is found.
TEST_F(InfoLogDlgTest, ASearchNarrowsTheDayToATimeRangeBothEndsIncluded)
{
    WriteLog(kDay, kDayLog);
    // The same entries with CR LF line ends: the search keeps every character but the CR.
    WriteLog(kDay.addDays(1), QByteArray(kDayLog).replace("\n", "\r\n"));
    Open();
    for (const QDate day : {kDay, kDay.addDays(1)}) {
        ShowDay(day);
        const struct
        {
            const char* from;
            const char* to;
            QStringList rows;
        } cases[] = {
            {"09:30:00", "09:30:00", {"09:30:00|Login administrator", "09:30:00|Apply by administrator"}},
            {"08:00:00", "09:30:00",
             {"08:00:00|Start", "08:00:00|Disk ok", "09:30:00|Login administrator", "09:30:00|Apply by administrator"}},
            {"09:30:00", "12:00:00",
             {"09:30:00|Login administrator", "09:30:00|Apply by administrator", "12:00:00|Shutdown"}},
        };
        for (const auto& c : cases) {
            // The same rows come out of the LF file and of the CR LF file.
            Search(c.from, c.to);
            EXPECT_EQ(Rows(), c.rows) << c.from << " " << c.to;
            // A search narrows the list but leaves the day's time choices as they were.
            EXPECT_EQ(Choices("fromCombo"), (QStringList{"08:00:00", "09:30:00", "12:00:00"})) << "the time lists stay";
            EXPECT_EQ(page->DayListed(), CDayLogFile::Stem(day));
        }
    }
    EXPECT_TRUE(prompter->boxes.isEmpty());

    // Incomplete or reversed ranges are refused and leave the list as it was.
    const struct
    {
        const char* from;
        const char* to;
        const char* message;
    } refused[] = {
        {"", "", "Please choose the start time."},
        {"", "12:00:00", "Please choose the start time."},
        {"08:00:00", "", "Please choose the end time."},
        {"12:00:00", "08:00:00", "The start time is later than the end time."},
    };
    // Each refused case first restores a two-row search, so a list left unchanged still has 2
    // rows.
    for (const auto& r : refused) {
        Search("09:30:00", "09:30:00");
        prompter->boxes.clear();
        Search(r.from, r.to);
        ASSERT_EQ(prompter->boxes.size(), 1) << r.from << " " << r.to;
        EXPECT_EQ(prompter->boxes[0].text, r.message);
        // The refusals come under the caption "Setup".
        EXPECT_EQ(prompter->boxes[0].caption, "Setup");
        EXPECT_EQ(Rows().size(), 2);
    }
}

// Only valid day files with content in the shown month are marked, and a month change reads the
// selected day again.
TEST_F(InfoLogDlgTest, TheCalendarMarksTheDaysOfTheShownMonthThatHaveALog)
{
    WriteLog(kDay, kDayLog);
    WriteLog(QDate(2024, 2, 11), "2,10:00:00,a\n");
    WriteLog(QDate(2024, 2, 12), "");
    WriteLog(QDate(2024, 3, 1), "2,10:00:00,a\n");
    // A stem that is no date, 30 February, a .txt file, a folder named like a day file and the
    // empty file of 12 February are none of them marked.
    WriteFile("LOG/2024021x.log", "2,10:00:00,a\n");
    WriteFile("LOG/20240230.log", "2,10:00:00,a\n");
    WriteFile("LOG/20240213.txt", "2,10:00:00,a\n");
    QDir().mkpath(PathInBase("LOG/20240214.log"));
    Open();
    ShowDay(kDay);
    for (int d = 1; d <= 29; ++d)
        EXPECT_EQ(Marked(QDate(2024, 2, d)), d == 10 || d == 11) << d;
    EXPECT_FALSE(Marked(QDate(2024, 3, 1)));

    // A month change marks the new month and lists the selected day again.
    WriteLog(kDay, "2,07:00:00,Rewritten\n");
    Calendar()->showNextMonth();
    Wait();
    EXPECT_TRUE(Marked(QDate(2024, 3, 1)));
    // With March shown, February's days lose their marks.
    EXPECT_FALSE(Marked(kDay));
    EXPECT_EQ(Rows(), QStringList{"07:00:00|Rewritten"});
}

// Pages in a PDF file written by Qt.
int PdfPages(const QString& path)
{
    // Counts the pages of a PDF by its page objects; -1 when the file cannot be opened.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The lookahead keeps "/Type /Pages", the page tree node, out of the count.
    static const QRegularExpression page("/Type\\s*/Page(?![a-zA-Z])");
    int pages = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext(); it.next())
        ++pages;
    return pages;
}

// The lines of one page's text, blanks simplified, when Ghostscript is there to
// extract it; none when not.
QStringList PdfPageText(const QString& path, int page)
{
    // Runs Ghostscript's txtwrite device for the one page, text to standard output; no gs or no
    // end within 30 s gives an empty list, which callers read as "cannot check".
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        return {};
    QProcess p;
    p.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-",
                 QStringLiteral("-dFirstPage=%1").arg(page), QStringLiteral("-dLastPage=%1").arg(page), path});
    if (!p.waitForFinished(30000))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        lines << line.simplified();
    return lines;
}

// Without a site name, the heading of a printed search starts with the day, and its hours are the
// chosen range.
TEST_F(InfoLogDlgTest, APrintedSearchIsHeadedByItsHoursAndNoSiteWhenNoneIsNamed)
{
    WriteLog(kDay, kDayLog);
    Open();
    ShowDay(kDay);
    Search("08:00:00", "09:30:00");
    ASSERT_EQ(Rows().size(), 4);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString pdf = out.filePath("search.pdf");
    // The handler answers the page's print dialog: PDF output to a file in the temporary folder,
    // accepted.
    prompter->dialogHandlers.push_back([&](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    Click("printButton");
    QStringList lines = PdfPageText(pdf, 1);
    // Without gs the printout cannot be read back, so the test is skipped, not failed.
    if (lines.isEmpty())
        GTEST_SKIP() << "ghostscript (gs) is needed to read the printout back";
    lines.removeAll(QString());
    EXPECT_EQ(lines.value(0), "2024-02-10 System log 08:00:00 - 09:30:00");
    EXPECT_EQ(lines.value(lines.size() - 1), "Page 1 of 1");
}

// Rows go 52 to a page, kRowsPerPage, each page under its own header and with its own page count;
// an empty list still prints one page.
TEST_F(InfoLogDlgTest, PrintingPutsFiftyTwoRowsOnAPageUnderTheHeader)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // 0 and 52 rows fit one page, 53 need 2, 105 need 3.
    const struct
    {
        int rows;
        int pages;
    } cases[] = {{0, 1}, {52, 1}, {53, 2}, {105, 3}};
    OpenDatabases();
    // Saving the module data names the site "Gate 3", which then heads every printed page.
    ASSERT_TRUE(GetConfigApp().m_ConfigDB.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("Gate 3"),
                                                      QStringLiteral("\x01")));
    ASSERT_TRUE(GetConfigApp().m_ConfigDB.AppayAll());
    for (const auto& c : cases) {
        QByteArray text;
        for (int r = 1; r <= c.rows; ++r)
            text += QStringLiteral("2,10:%1:00,Entry %2\n").arg(r % 60, 2, 10, QChar('0')).arg(r, 3, 10, QChar('0')).toLatin1();
        // A type 3 entry that the System log must not list or print.
        text += "3,11:00:00,Not listed\n";
        WriteLog(kDay, text);
        Open();
        ShowDay(kDay);
        ASSERT_EQ(Rows().size(), c.rows);

        const QString pdf = out.filePath(QStringLiteral("log%1.pdf").arg(c.rows));
        QString docName;
        // One handler is pushed per case, and each print dialog uses one.
        prompter->dialogHandlers.push_back([&](QDialog* dialog) {
            auto* print = qobject_cast<QPrintDialog*>(dialog);
            EXPECT_TRUE(print);
            if (!print)
                return int(QDialog::Rejected);
            // The dialog offers neither a page range nor a selection, so the whole list always
            // prints.
            EXPECT_FALSE(print->testOption(QAbstractPrintDialog::PrintPageRange));
            EXPECT_FALSE(print->testOption(QAbstractPrintDialog::PrintSelection));
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        Click("printButton");
        EXPECT_EQ(PdfPages(pdf), c.pages) << c.rows;

        const QStringList first = PdfPageText(pdf, 1);
        if (first.isEmpty())
            continue;  // no way to read the text back here
        // The heading names the site, the day, the log and the hours.
        const QString heading = "Gate 3 2024-02-10 System log 00:00:00 - 23:59:59";
        EXPECT_EQ(first.value(0), heading);
        EXPECT_EQ(first.value(1), "Time Event Description");
        EXPECT_EQ(first.value(2), QString(86, u'='));
        for (int page = 1; page <= c.pages; ++page) {
            const QStringList lines = page == 1 ? first : PdfPageText(pdf, page);
            QStringList expected{heading, "Time Event Description", QString(86, u'=')};
            // Page p holds rows (p - 1) * 52 + 1 up to min(rows, p * 52); with 53 rows, page 2
            // holds only row 53.
            for (int r = (page - 1) * CInfoLogDlg::kRowsPerPage + 1; r <= std::min(c.rows, page * CInfoLogDlg::kRowsPerPage); ++r)
                expected << QStringLiteral("10:%1:00 Entry %2").arg(r % 60, 2, 10, QChar('0')).arg(r, 3, 10, QChar('0'));
            // A full page ends with a second rule.
            if (page * CInfoLogDlg::kRowsPerPage <= c.rows)
                expected << QString(86, u'=');
            expected << QStringLiteral("Page %1 of %2").arg(page).arg(c.pages);
            QStringList shown = lines;
            shown.removeAll(QString());
            EXPECT_EQ(shown, expected) << "page " << page << " of " << c.rows << " rows";
        }
    }

    // Cancelling the print dialog prints nothing.
    const QString pdf = out.filePath("cancelled.pdf");
    prompter->dialogHandlers.push_back([&](QDialog* dialog) {
        qobject_cast<QPrintDialog*>(dialog)->printer()->setOutputFileName(pdf);
        return int(QDialog::Rejected);
    });
    Click("printButton");
    EXPECT_FALSE(QFile::exists(pdf));
    // Four printed cases and the cancelled one: five print dialogs.
    EXPECT_EQ(prompter->dialogsRun, QStringList(5, "QPrintDialog"));
}

// Sets up day files 40, 3, 2, 1 and 0 days before the fixed today, the one of 2 days back empty,
// and three files that only look like day files; eight files in all.
class InfoLogDeleteTest : public InfoLogDlgTest
{
protected:
    void SetUp() override
    {
        InfoLogDlgTest::SetUp();
        for (int back : {40, 3, 2, 1, 0})
            WriteLog(today.addDays(-back), "2,10:00:00,a\n");
        // Rewritten empty, it still counts as a day file and is deleted with its range.
        WriteLog(today.addDays(-2), "");  // empty, still a day file
        // Not day files: left alone whatever the range.
        WriteFile("LOG/" + CDayLogFile::Stem(today.addDays(-2)).left(6) + "xx.log", "x");
        WriteFile("LOG/notes.txt", "x");
        WriteFile("LOG/" + CDayLogFile::Stem(today.addDays(-2)) + ".log.bak", "x");
    }

    QStringList Left() const
    {
        return QDir(PathInBase("LOG")).entryList(QDir::Files, QDir::Name);
    }

    // The application's today, far from the system's, so no rule can fall
    // back on the system date unnoticed.
    const QDate today{2031, 3, 15};
    // Built with the fixture, so the fixed today is in place before Open.
    const FixedClock clock{today};
};

// The cases run in turn on the same folder, so gone collects every file deleted so far.
TEST_F(InfoLogDeleteTest, OnlyPastDayFilesInsideTheRangeAreDeletedAfterTheQuestion)
{
    Open();
    EXPECT_EQ(Child<QCalendarWidget>("calendar")->selectedDate(), today);
    EXPECT_EQ(Child<QCalendarWidget>("calendar")->monthShown(), 3);
    EXPECT_EQ(Child<QCalendarWidget>("calendar")->yearShown(), 2031);
    // Both date pickers start at yesterday.
    EXPECT_EQ(Child<QDateEdit>("deleteFromDate")->date(), today.addDays(-1));
    EXPECT_EQ(Child<QDateEdit>("deleteToDate")->date(), today.addDays(-1));
    const QStringList all = Left();
    ASSERT_EQ(all.size(), 8);
    const auto name = [this](int back) { return CDayLogFile::Stem(today.addDays(-back)) + ".log"; };
    // The question names the days it is about, as the date pickers show them.
    const auto ask = [this](int fromBack, int toBack) {
        return QStringLiteral("Delete the logs of the days from %1 to %2?")
            .arg(today.addDays(-fromBack).toString("yyyy-MM-dd"), today.addDays(-toBack).toString("yyyy-MM-dd"));
    };

    // A range that is reversed, in the future or only today is refused without a question; one
    // that reaches today gets its own message. Yes deletes both ends, and a range without files is
    // answered with a message instead.
    const struct
    {
        const char* what;
        int fromBack, toBack;
        QMessageBox::StandardButton answer;  // NoButton: no question asked
        QStringList messages;
        QStringList deleted;
    } cases[] = {
        {"reversed", 1, 2, QMessageBox::NoButton, {"Please choose a range of past days to delete."}, {}},
        {"today only", 0, 0, QMessageBox::NoButton, {"Please choose a range of past days to delete."}, {}},
        {"future", -2, -1, QMessageBox::NoButton, {"Please choose a range of past days to delete."}, {}},
        {"reaching today", 2, 0, QMessageBox::NoButton,
         {"Logs of today cannot be deleted. Choose a range that ends before today."}, {}},
        {"answered No", 3, 1, QMessageBox::No, {ask(3, 1)}, {}},
        {"no log in the range", 30, 10, QMessageBox::Yes,
         {ask(30, 10), "There was no log to delete."}, {}},
        {"up to yesterday", 2, 1, QMessageBox::Yes, {ask(2, 1)}, {name(2), name(1)}},
        {"both ends", 40, 3, QMessageBox::Yes, {ask(40, 3)}, {name(40), name(3)}},
    };
    QStringList gone;
    for (const auto& c : cases) {
        prompter->boxes.clear();
        if (c.answer != QMessageBox::NoButton)
            prompter->answers.push_back(c.answer);
        Delete(today.addDays(-c.fromBack), today.addDays(-c.toBack));
        EXPECT_EQ(prompter->Texts(), c.messages) << c.what;
        for (const ScriptedPrompter::Box& box : prompter->boxes)
            EXPECT_EQ(box.caption, "Setup") << c.what;
        gone += c.deleted;
        QStringList expected = all;
        for (const QString& g : gone)
            expected.removeOne(g);
        EXPECT_EQ(Left(), expected) << c.what;
    }
    // The month is marked again: only today's log is left of this month's.
    ShowDay(today);
    EXPECT_TRUE(Marked(today));
    // The mark of yesterday is checked only when it lies in today's month; with day 15 it does.
    if (today.day() > 2) {
        EXPECT_FALSE(Marked(today.addDays(-1)));
    }
}

// A recorder reached through a session that keeps the recorder's files in a
// folder of their own and copies them on request, as the real one does.
class CopyingSession : public FakeSession
{
public:
    // The fake recorder folder that fetches copy from and deletes act on; LocalFolder is where the
    // page reads the copies.
    QString recorder;  // the recorder's base folder, ends with '/'
    bool refuseDeletes = false;
    bool refuseIndex = false;

    int ReqConfigFile(const QString& folder, const QString& file) override
    {
        // The base records the call, so Matching sees refused requests too.
        FakeSession::ReqConfigFile(folder, file);
        // A refused index read leaves lastError, which the page's message quotes.
        if (refuseIndex && file == "Log.lst") {
            lastError = "no answer within 15 s";
            return 0;
        }
        const QString from = recorder + folder + u'/' + file;
        const QString to = LocalFolder() + folder + u'/' + file;
        QDir().mkpath(LocalFolder() + folder);
        // QFile::copy does not overwrite an existing file, so the old copy is removed first.
        QFile::remove(to);
        return QFile::copy(from, to) ? 1 : 0;
    }
    // A delete removes the recorder's file and rewrites Log.lst from the day files left; any
    // failure returns 0.
    int SendCommandDelFile(const QString& folder, const QString& file) override
    {
        FakeSession::SendCommandDelFile(folder, file);
        if (refuseDeletes || !QFile::remove(recorder + folder + u'/' + file))
            return 0;
        QByteArray list;
        // The index is the 8-character stems one after another, with no separator.
        for (const QDate& day : CDayLogFile::DaysInFolder(recorder + "LOG", false))
            list += CDayLogFile::Stem(day).toLatin1();
        QFile index(recorder + "LOG/Log.lst");
        return index.open(QIODevice::WriteOnly) && index.write(list) == list.size() ? 1 : 0;
    }
};

class InfoLogRemoteTest : public InfoLogDlgTest
{
protected:
    void SetUp() override
    {
        InfoLogDlgTest::SetUp();
        ASSERT_TRUE(m_Recorder.isValid());
        session.recorder = m_Recorder.path() + '/';
        // Config type 2, with the session set, makes the page work with the recorder's files
        // instead of the base folder.
        GetConfigApp().m_nConfigType = 2;
        GetConfigApp().m_pSession = &session;
    }
    void WriteRecorderFile(const QString& rel, const QByteArray& data) const
    {
        QDir().mkpath(QFileInfo(session.recorder + rel).absolutePath());
        QFile f(session.recorder + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    QTemporaryDir m_Recorder;
    CopyingSession session;
};

// The marks come from the recorder's index, a listed day is fetched once and read from the local
// copy, and deleting goes through the session.
TEST_F(InfoLogRemoteTest, MarksFromTheIndexListsFetchedCopiesAndDeletesThroughTheSession)
{
    const QDate today = QDate::currentDate();
    const QDate old = today.addDays(-3);
    WriteRecorderFile("LOG/" + CDayLogFile::Stem(old) + ".log", kDayLog);
    WriteRecorderFile("LOG/" + CDayLogFile::Stem(today) + ".log", "2,10:00:00,Today\n");
    // The index names one day without a file, and a record that is no date.
    const QByteArray index = CDayLogFile::Stem(old).toLatin1() + CDayLogFile::Stem(today).toLatin1()
                             + CDayLogFile::Stem(today.addDays(-1)).toLatin1() + "2024xx01";
    WriteRecorderFile("LOG/Log.lst", index);
    // The index is fetched into the local folder before Open, as a session would have done on
    // starting.
    ASSERT_EQ(session.ReqConfigFile("LOG", "Log.lst"), 1);  // as the session's start does
    // Files in the base folder are not the recorder's.
    WriteLog(old, "2,23:00:00,Local\n");

    Open();
    EXPECT_TRUE(Marked(today));
    if (old.month() == today.month()) {
        EXPECT_TRUE(Marked(old));
    }
    ShowDay(old);
    // Five rows from kDayLog's type 2 lines, not the one "Local" line of the base folder.
    EXPECT_EQ(Rows().size(), 5);
    EXPECT_EQ(Rows().first(), "08:00:00|Start");
    // Showing the day fetched its log exactly once.
    EXPECT_EQ(session.Matching("ReqConfigFile LOG/" + CDayLogFile::Stem(old)).size(), 1);
    EXPECT_TRUE(QFile::exists(session.LocalFolder() + "LOG/" + CDayLogFile::Stem(old) + ".log"));

    // A day the recorder has no log of cannot be fetched: the list stays as it was.
    ShowDay(today.addDays(-1));
    EXPECT_EQ(Rows().size(), 5);
    EXPECT_EQ(page->DayListed(), CDayLogFile::Stem(old));

    // Deleting asks only for the days the recorder's index names, and the marks follow its new index.
    session.calls.clear();
    prompter->answers.push_back(QMessageBox::Yes);
    // A request goes out for the old day and for yesterday, the days of the index inside the
    // range; today's file is outside it and stays.
    Delete(QDate(2000, 1, 1), today.addDays(-1));
    EXPECT_EQ(session.Matching("SendCommandDelFile"),
              (QStringList{"SendCommandDelFile LOG/" + CDayLogFile::Stem(old) + ".log",
                           "SendCommandDelFile LOG/" + CDayLogFile::Stem(today.addDays(-1)) + ".log"}));
    const QString question = "Delete the logs of the days from 2000-01-01 to " + today.addDays(-1).toString("yyyy-MM-dd") + "?";
    EXPECT_EQ(prompter->Texts(), QStringList{question});
    EXPECT_FALSE(QFile::exists(session.recorder + "LOG/" + CDayLogFile::Stem(old) + ".log"));
    EXPECT_TRUE(QFile::exists(session.recorder + "LOG/" + CDayLogFile::Stem(today) + ".log"));
    EXPECT_FALSE(Marked(old));
    EXPECT_TRUE(Marked(today));
    EXPECT_TRUE(QFile::exists(PathInBase("LOG/" + CDayLogFile::Stem(old) + ".log"))) << "the base folder is not the recorder";

    // Nothing the recorder would delete: the operator hears so.
    prompter->boxes.clear();
    // With every delete refused, the page deletes nothing and says so after the question.
    session.refuseDeletes = true;
    WriteRecorderFile("LOG/Log.lst", CDayLogFile::Stem(today.addDays(-2)).toLatin1() + CDayLogFile::Stem(today).toLatin1());
    prompter->answers.push_back(QMessageBox::Yes);
    Click("deleteButton");
    Wait();
    EXPECT_EQ(prompter->Texts(), (QStringList{question, "There was no log to delete."}));
}

// However often the index repeats a date, one delete request goes out for it, in the order of
// first appearance.
TEST_F(InfoLogRemoteTest, ADateTheIndexRepeatsIsDeletedWithOneRequest)
{
    const QDate today = QDate::currentDate();
    const QByteArray old = CDayLogFile::Stem(today.addDays(-3)).toLatin1();
    const QByteArray older = CDayLogFile::Stem(today.addDays(-4)).toLatin1();
    WriteRecorderFile("LOG/" + old + ".log", kDayLog);
    WriteRecorderFile("LOG/" + older + ".log", kDayLog);
    WriteRecorderFile("LOG/Log.lst", old.repeated(1000) + older + old + older);
    ASSERT_EQ(session.ReqConfigFile("LOG", "Log.lst"), 1);

    Open();
    session.calls.clear();
    prompter->answers.push_back(QMessageBox::Yes);
    Delete(QDate(2000, 1, 1), today.addDays(-1));
    EXPECT_EQ(session.Matching("SendCommandDelFile"),
              (QStringList{"SendCommandDelFile LOG/" + old + ".log", "SendCommandDelFile LOG/" + older + ".log"}));
}

// Before deleting, the page reads the index again; if that fails, no delete is sent and the
// message carries the session's lastError.
TEST_F(InfoLogRemoteTest, AnIndexThatCannotBeReadStopsTheDeleteAndSaysWhy)
{
    const QDate today = QDate::currentDate();
    const QByteArray old = CDayLogFile::Stem(today.addDays(-3)).toLatin1();
    WriteRecorderFile("LOG/" + old + ".log", kDayLog);
    WriteRecorderFile("LOG/Log.lst", old);
    ASSERT_EQ(session.ReqConfigFile("LOG", "Log.lst"), 1);

    Open();
    session.calls.clear();
    session.refuseIndex = true;
    prompter->answers.push_back(QMessageBox::Yes);
    Delete(QDate(2000, 1, 1), today.addDays(-1));
    EXPECT_TRUE(session.Matching("SendCommandDelFile").isEmpty());
    // The question, then the failure.
    ASSERT_EQ(prompter->boxes.size(), 2);
    EXPECT_EQ(prompter->boxes[1].text,
              "The recorder's list of log days could not be read (no answer within 15 s); nothing was deleted.");
    EXPECT_TRUE(QFile::exists(session.recorder + "LOG/" + old + ".log"));
}

// Deletions the recorder answers as the network client waits for them:
// the first ones at once, the later ones never.
class WaitingSession : public CopyingSession
{
public:
    // How many of the next deletes are answered at once; each later one stays pending.
    int answeredDeletes = 0;

    int SendCommandDelFile(const QString& folder, const QString& file) override
    {
        // Each delete gets a pending request; the first answeredDeletes are completed before the
        // wait, so the wait returns Answered at once.
        auto pending = std::make_shared<CClientLink::Pending>();
        if (answeredDeletes > 0) {
            --answeredDeletes;
            pending->Complete({true, CClientLink::NoFailure, {}, {}});
        }
        unanswered.push_back(pending);
        // An unanswered request waits up to 10 s unless the wait ends another way; a delete that
        // was not answered is recorded in calls and reported as failed.
        if (CRequestWaiter::Wait(*pending, 10000, folder + u'/' + file) != CExtClientMgr::WaitResult::Answered) {
            calls << QStringLiteral("SendCommandDelFile %1/%2").arg(folder, file);
            return 0;
        }
        // An answered delete goes on as in CopyingSession, removing the file and rewriting the
        // index.
        return CopyingSession::SendCommandDelFile(folder, file);
    }

    // Holds every pending request, so the unanswered ones stay alive and are never completed.
    std::vector<CClientLink::PendingPtr> unanswered;
};

class InfoLogCancelTest : public InfoLogDlgTest
{
protected:
    void SetUp() override
    {
        InfoLogDlgTest::SetUp();
        ASSERT_TRUE(m_Recorder.isValid());
        session.recorder = m_Recorder.path() + '/';
        GetConfigApp().m_nConfigType = 2;
        GetConfigApp().m_pSession = &session;
    }

    QTemporaryDir m_Recorder;
    WaitingSession session;
};

// Cancelling the progress box stops a range delete, reports how many days went, and reads the
// index again.
TEST_F(InfoLogCancelTest, CancellingARangeDeleteStopsItSaysHowManyWentAndReadsTheIndexAgain)
{
    const QDate today = QDate::currentDate();
    QByteArray index;
    QStringList names;
    // Five days, 5 back to 1 back, each with a log and listed in the index in that order.
    for (int back = 5; back >= 1; --back) {
        const QString stem = CDayLogFile::Stem(today.addDays(-back));
        QDir().mkpath(session.recorder + "LOG");
        QFile log(session.recorder + "LOG/" + stem + ".log");
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("2,10:00:00,a\n");
        index += stem.toLatin1();
        names << "SendCommandDelFile LOG/" + stem + ".log";
    }
    QFile list(session.recorder + "LOG/Log.lst");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(index);
    list.close();
    Open();

    // Two deletes are answered; the third waits, and the scripted prompter cancels the progress
    // box.
    session.answeredDeletes = 2;
    prompter->cancelProgressAfter = {0};
    prompter->answers.push_back(QMessageBox::Yes);
    session.calls.clear();
    Delete(today.addDays(-5), today.addDays(-1));

    // The third is the one cancelled; none is asked after it.
    EXPECT_EQ(session.Matching("SendCommandDelFile"), names.mid(0, 3));
    // The first call after the cancelled delete is the fetch of Log.lst, so the marks follow the
    // recorder's index again.
    const QStringList after = session.calls.mid(session.calls.indexOf(names[2]) + 1);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first(), "ReqConfigFile LOG/Log.lst");
    const QString question = "Delete the logs of the days from " + today.addDays(-5).toString("yyyy-MM-dd") + " to "
                             + today.addDays(-1).toString("yyyy-MM-dd") + "?";
    EXPECT_EQ(prompter->Texts(), (QStringList{question,
                                              "Deleting was cancelled: the logs of 2 of 5 days were deleted."}));
    ASSERT_EQ(prompter->progresses.size(), 1);
    // The progress box showed only the step it was cancelled on and is closed afterwards.
    EXPECT_EQ(prompter->progresses[0].texts, QStringList{QStringLiteral("Deleting log days: 3 of 5\u2026")});
    EXPECT_FALSE(prompter->progresses[0].open);
    // The two deleted days lose their marks, while 3 days back, whose delete was cancelled, keeps
    // its mark when it lies in this month.
    EXPECT_FALSE(Marked(today.addDays(-5)));
    if (today.addDays(-3).month() == today.month()) {
        EXPECT_TRUE(Marked(today.addDays(-3)));
    }
}

} // namespace
