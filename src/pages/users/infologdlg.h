#pragma once

#include "setupwnd/setuppage.h"
#include "store/daylogfile.h"

#include <QDate>
#include <QFutureWatcher>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>

class QPrinter;
class QStringListModel;
namespace Ui { class CInfoLogDlg; }

// The recorder's daily logs: a month calendar with the days that have a log
// marked, the entries of one type of the chosen day (time, detail), narrowed
// to a time range on request, printed, and the logs of a range of past days
// deleted. Local mode works on the recorder's log folder; remote mode on
// copies the session fetches, and deletes through it.
class CInfoLogDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CInfoLogDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CInfoLogDlg() override;

    // The log type each entry of the type list stands for, in list order.
    static constexpr int kTypes[] = {2, 3, 1};
    // List rows on one printed page.
    static constexpr int kRowsPerPage = 52;

    // A day file is being read; the list shows it when done.
    bool IsReading() const;
    // The day listed ("YYYYMMDD"); empty until one was.
    QString DayListed() const { return m_strDay; }
    int RowsListed() const { return m_nRows; }

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Reading;

    int TimeColumnWidth() const;
    QString LogFolder() const;
    bool IsLocal() const;
    void MarkMonth();
    void LoadSelectedDay();
    void OnSearch();
    void OnPrint();
    // Prints the list onto a printer already set up.
    void PrintList(QPrinter& printer) const;
    void OnDeleteLog();
    // Days the recorder has a log of, as far as this side knows.
    QList<QDate> LoggedDays(bool nonEmpty) const;
    void StartReading(const QString& stem, std::optional<CDayLogFile::Range> range);
    void OnReadingDone();
    void Message(const char* key) const;

    std::unique_ptr<Ui::CInfoLogDlg> ui;
    class EntryModel;
    EntryModel* m_pModel = nullptr;
    QStringListModel* m_pFromTimes = nullptr;
    QStringListModel* m_pToTimes = nullptr;
    QString m_strDay;
    QString m_strPrintHeading;  // what the list shows: site, day, log type, time range
    int m_nRows = 0;
    int m_nReading = 0;  // the reading whose result is wanted
    // The same, for the reader to give up a reading nobody waits for.
    std::shared_ptr<std::atomic<int>> m_pLatest = std::make_shared<std::atomic<int>>(0);
    int m_nShown = 0;    // the reading the list shows
    QThreadPool m_Reader;
    QFutureWatcher<std::shared_ptr<Reading>> m_Watcher;
};
