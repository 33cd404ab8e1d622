#include "store/recordingmode.h"
#include "store/scheduletable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using T = CScheduleTable;

class ScheduleTableTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Dir.isValid()); }

    QString Base() const { return m_Dir.path() + '/'; }
    QString Path() const { return T::PathIn(Base()); }
    void Write(const QByteArray& data) const
    {
        QDir().mkpath(Base() + "config");
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    QByteArray Read() const
    {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    QTemporaryDir m_Dir;
};

// A week in which every byte tells where it is, so that a byte moved or
// overwritten shows.
QByteArray MarkedWeek()
{
    QByteArray week(T::kSize, Qt::Uninitialized);
    for (int i = 0; i < T::kSize; ++i)
        week[i] = "NCMSAO"[i % 6];
    week[T::Offset(3, 40, 7)] = 'X';
    return week;
}

// Rows of the grid as a page copies them: what each cell shows for `day`.
QByteArray Shown(const T& table, int day, int cameras)
{
    QByteArray rows(cameras * T::kHours, Qt::Uninitialized);
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = RecordingMode::Shown(table.Day(day)[i]);
    return rows;
}

TEST(ScheduleTableLayoutTest, OneByteADayCameraAndHour)
{
    EXPECT_EQ(T::kSize, 10752);
    EXPECT_EQ(T::Offset(0, 0, 0), 0);
    EXPECT_EQ(T::Offset(0, 0, 23), 23);
    EXPECT_EQ(T::Offset(0, 1, 0), 24);
    EXPECT_EQ(T::Offset(1, 0, 0), 1536);
    EXPECT_EQ(T::Offset(6, 63, 23), T::kSize - 1);
    EXPECT_EQ(RecordingMode::Shown('X'), 'N');
    EXPECT_EQ(RecordingMode::Colour('X'), 0u);
    EXPECT_EQ(RecordingMode::Colour('C'), 0xFF1400u);
}

// Each case: what is on disk, what the page does, and what the change count
// and the file then are.
TEST_F(ScheduleTableTest, EditsCountedAndWrittenAsThePageMakesThem)
{
    struct Case {
        const char* name;
        QByteArray file;     // "<none>": no file
        int cameras;         // the recorder's camera count
        std::function<void(T&)> edit;
        int count;
        QByteArray written;  // after Save; "<none>": Save not called, as the dialog does with a count of 0
    };
    const QByteArray allM(T::kSize, 'M');
    QByteArray mondayC = allM;
    mondayC[T::Offset(1, 0, 5)] = 'C';
    const QByteArray marked = MarkedWeek();
    QByteArray xStamped = marked;
    for (int i = T::Offset(3, 0, 0); i < T::Offset(4, 0, 0); ++i)
        xStamped[i] = RecordingMode::Shown(marked[i]);
    xStamped[T::Offset(3, 0, 0)] = 'S';
    QByteArray fourCameras = marked;
    int fourCount = 0;
    for (int day = 0; day < 7; ++day) {
        for (int i = T::Offset(day, 0, 0); i < T::Offset(day, 4, 0); ++i) {
            fourCount += marked[i] != 'A';
            fourCameras[i] = 'A';
        }
    }
    QByteArray shortFile = allM;
    shortFile.replace(0, 100, QByteArray(100, 'S'));

    const Case cases[] = {
        {"no file, no edit", "<none>", 16, [](T&) {}, 0, "<none>"},
        {"no file, C on Monday", "<none>", 16, [](T& t) { t.Set(1, 0, 5, 'C'); }, 1, mondayC},
        {"a letter stamped back to what it was", allM, 16, [](T& t) { t.Set(2, 3, 4, 'C'); t.Set(2, 3, 4, 'M'); }, 0, "<none>"},
        // The unknown byte stays through other days' edits...
        {"X kept", marked, 64, [](T& t) { t.Set(0, 0, 0, 'C'); }, 1,
         QByteArray(marked).replace(0, 1, "C")},
        // ...until its day is stamped: the whole shown day is copied in, "N" where "X" was.
        {"X stamped", marked, 64, [](T& t) {
             QByteArray rows = Shown(t, 3, 64);
             rows[0] = 'S';
             t.SetRows(3, rows, 64);
         }, 2, xStamped},
        {"4 cameras keep bytes of cameras 4-63", marked, 4, [](T& t) {
             for (int day = 0; day < 7; ++day)
                 t.SetRows(day, QByteArray(64 * 24, 'A'), 4);
             t.Set(0, 10, 0, 'C');  // beyond the count: not counted, but written as it is
         }, fourCount, QByteArray(fourCameras).replace(T::Offset(0, 10, 0), 1, "C")},
        {"a short file fills only its bytes", shortFile.left(100), 16, [](T& t) { t.Set(6, 15, 23, 'O'); }, 1,
         QByteArray(shortFile).replace(T::kSize - T::kDaySize + 15 * 24 + 23, 1, "O")},
        {"a long file is read to its size and written at it", allM + "trailing", 16, [](T& t) { t.Set(0, 0, 0, 'N'); },
         1, QByteArray(allM).replace(0, 1, "N")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path());
        if (c.file != "<none>")
            Write(c.file);
        T table;
        EXPECT_EQ(table.Read(Path()), c.file != "<none>");
        EXPECT_EQ(table.CountChanges(c.cameras), 0);
        c.edit(table);
        EXPECT_EQ(table.CountChanges(c.cameras), c.count);
        if (c.written != "<none>") {
            ASSERT_TRUE(table.Save(Path()));
            EXPECT_EQ(table.CountChanges(c.cameras), 0);
        }
        EXPECT_TRUE(Read() == (c.written != "<none>" ? c.written : c.file));
    }
}

TEST_F(ScheduleTableTest, AFailedSaveKeepsTheOldFileAndTheChanges)
{
    Write(QByteArray(T::kSize, 'M'));
    T table;
    ASSERT_TRUE(table.Read(Path()));
    table.Set(0, 0, 0, 'C');

    // The folder cannot take the new file beside the old (a file where the folder should be).
    QTemporaryDir other;
    const QString blocked = other.path() + "/config";
    QFile(blocked).open(QIODevice::WriteOnly);
    QString why;
    EXPECT_FALSE(table.Save(T::PathIn(other.path() + '/'), &why));
    EXPECT_TRUE(why.startsWith("Schedule.dat: ")) << why.toStdString();
    EXPECT_EQ(table.CountChanges(16), 1);

    // The file's place taken by a folder: nothing is renamed over it.
    QDir().mkpath(other.path() + "/base/config/Schedule.dat");
    EXPECT_FALSE(table.Save(T::PathIn(other.path() + "/base/"), &why));
    EXPECT_TRUE(why.startsWith("Schedule.dat: ")) << why.toStdString();
    EXPECT_EQ(table.CountChanges(16), 1);
    EXPECT_EQ(QDir(other.path() + "/base/config").entryList(QDir::Files | QDir::Hidden), QStringList());

    ASSERT_TRUE(table.Save(Path(), &why));
    EXPECT_EQ(table.CountChanges(16), 0);
    EXPECT_EQ(Read()[0], 'C');
}

TEST_F(ScheduleTableTest, AnUnreadableFileStartsTheWeekOnMotionAgain)
{
    Write(QByteArray(T::kSize, 'S'));
    T table;
    ASSERT_TRUE(table.Read(Path()));
    QFile::remove(Path());
    QDir().mkpath(Path());  // not a file
    EXPECT_FALSE(table.Read(Path()));
    EXPECT_EQ(table.Table(), QByteArray(T::kSize, 'M'));
    EXPECT_EQ(table.Saved(), QByteArray(T::kSize, 'M'));
}

} // namespace
