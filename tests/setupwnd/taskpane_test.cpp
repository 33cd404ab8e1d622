/*
 * Tests CTaskPane, a list widget that shows each group as a header row and, while the group is
 * expanded, its tasks as rows beneath it. The fixture shows a fixed-size pane, and helpers read
 * the rows back through IsGroup, GetGroup and GetTask. After each change, ExpectRowModel checks
 * that headers, stored indexes and row heights still agree. Tests drive the pane through its add,
 * delete, expand and enable calls and through mouse and key events, and they watch the taskCommand
 * signal it emits with a task's command id. Hit and paint tests compute their points from fixed
 * geometry: headers 37 pixels high with a 12-pixel gap on top, tasks 25 pixels high, and 12-pixel
 * side insets.
 */
#include "setupwnd/taskpane.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The pane's size in every fixture test. Hit-test and paint expectations derive their columns from
// it; for example, kWidth - 13 is the rightmost drawn column, given the 12-pixel inset on each
// side.
constexpr int kWidth = 220;
constexpr int kHeight = 400;

// A filled 16 by 16 pixmap, so every pixel of the drawn icon has one colour and a single probe in
// the paint tests can read it.
QIcon SolidIcon(QColor color)
{
    QPixmap pm(16, 16);
    pm.fill(color);
    return QIcon(pm);
}

class TaskPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Showing the pane gives it real geometry, which visualItemRect, HitTest, grab and the
        // simulated mouse events all need.
        pane.resize(kWidth, kHeight);
        pane.show();
    }

    // "G:caption" for header rows, "T:caption" for task rows, top to bottom.
    QStringList Rows() const
    {
        // A row for which neither IsGroup nor GetTask answers becomes "?". No expected list holds
        // "?", so such a row fails the comparison instead of being skipped.
        QStringList rows;
        for (int row = 0; row < pane.count(); ++row) {
            if (pane.IsGroup(row))
                rows << "G:" + pane.GetGroup(row)->m_strCaption;
            else if (const CTaskPane::CTask* task = pane.GetTask(row))
                rows << "T:" + task->m_strCaption;
            else
                rows << "?";
        }
        return rows;
    }

    // Header row of every group, found through the rows' item data.
    std::map<QString, int> HeaderIndexes() const
    {
        // GetGroup also answers for task rows, so each group's entry is written once per row it
        // owns, always with the same stored m_nIndex. The map therefore reports the index the pane
        // keeps, not the row where the header was seen, which lets tests catch a stale index after
        // rows move.
        std::map<QString, int> indexes;
        for (int row = 0; row < pane.count(); ++row) {
            if (const CTaskPane::CGroup* group = pane.GetGroup(row))
                indexes[group->m_strCaption] = group->m_nIndex;
        }
        return indexes;
    }

    int HeaderRow(const QString& caption) const
    {
        // Returns -1 for a caption no row belongs to, as after DeleteGroup.
        const auto indexes = HeaderIndexes();
        const auto it = indexes.find(caption);
        return it == indexes.end() ? -1 : it->second;
    }

    // Every row belongs to a group whose header is at or above it; a
    // header's index is its row; an expanded group's tasks follow its header
    // in order; headers are 37 pixels high, tasks 25.
    void ExpectRowModel() const
    {
        // Walks the list once, expecting a header at row 0 and again right after each group's
        // block. A collapsed group's block is its header alone; an expanded one's is the header
        // plus one row per entry of m_Tasks. With TwoGroups, headers are expected at rows 0 and 4,
        // and tasks at rows 1 to 3 and 5.
        int row = 0;
        while (row < pane.count()) {
            const CTaskPane::CGroup* group = pane.GetGroup(row);
            // ASSERT returns only from this helper, but the calling test still fails. It stops the
            // walk before a null group is dereferenced below.
            ASSERT_NE(group, nullptr) << "row " << row;
            EXPECT_EQ(group->m_nIndex, row) << group->m_strCaption.toStdString();
            EXPECT_EQ(pane.IsGroup(row), 1);
            EXPECT_EQ(pane.visualItemRect(pane.item(row)).height(), 37) << "row " << row;
            ++row;
            if (!group->m_bExpanded)
                continue;
            for (const auto& task : group->m_Tasks) {
                // Stops when a group claims more tasks than rows remain, before pane.item(row) is
                // asked for a row that does not exist.
                ASSERT_LT(row, pane.count());
                EXPECT_EQ(pane.GetGroup(row), group) << "row " << row;
                EXPECT_EQ(pane.GetTask(row), task.get()) << "row " << row;
                EXPECT_EQ(pane.IsGroup(row), 0);
                EXPECT_EQ(pane.visualItemRect(pane.item(row)).height(), 25) << "row " << row;
                ++row;
            }
        }
    }

    // Centre of a row's drawn area (below the gap of a header).
    QPoint RowPoint(int row) const
    {
        // A header's rect includes a 12-pixel gap above its drawn part, so its point is taken
        // between rect.top() + 12 and the bottom. Row 0 spans 0 to 36 and gives y 24; row 1 spans
        // 37 to 61 and gives y 49; both use x 110.
        const QRect rect = pane.visualItemRect(pane.item(row));
        const int top = pane.IsGroup(row) ? rect.top() + 12 : rect.top();
        return QPoint(kWidth / 2, (top + rect.bottom()) / 2);
    }

    // Coordinates are viewport coordinates, since the list widget receives mouse input through its
    // viewport.
    void Click(QPoint pt) { QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pt); }

    void MoveTo(QPoint pt)
    {
        // Sent straight to the viewport with no button held, so the pane's hover handling runs
        // without a real pointer being moved.
        QMouseEvent move(QEvent::MouseMove, pt, pane.viewport()->mapToGlobal(pt), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &move);
    }

    void Key(Qt::Key key) { QTest::keyClick(&pane, key); }

    // Setup (special): Camera, Frame, Schedule; Info (ordinary): Log; both expanded.
    void TwoGroups()
    {
        // Resulting rows: 0 Setup, 1 Camera, 2 Frame, 3 Schedule, 4 Info, 5 Log. AddGroup returns
        // the new header's row; it returns 1 for Info because Setup is still collapsed when Info
        // is added. Only Camera has an icon.
        ASSERT_EQ(pane.AddGroup("Setup", 1), 0);
        pane.AddTask("Setup", "Camera", 100, SolidIcon(Qt::red));
        pane.AddTask("Setup", "Frame", 101);
        pane.AddTask("Setup", "Schedule", 102);
        ASSERT_EQ(pane.AddGroup("Info", 0), 1);
        pane.AddTask("Info", "Log", 200);
        pane.Expand("Setup", 1);
        pane.Expand("Info", 1);
    }

    CTaskPane pane;
};

TEST_F(TaskPaneTest, GroupCaptionIsUniqueWithoutRegardToCase)
{
    // Caption lookup ignores case, so all four spellings are refused with -1 and add no row.
    EXPECT_EQ(pane.AddGroup("Setup", 1), 0);
    EXPECT_EQ(pane.AddGroup("Info"), 1);
    for (const char* taken : {"Setup", "SETUP", "setup", "iNFO"})
        EXPECT_EQ(pane.AddGroup(taken), -1) << taken;
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "G:Info"}));
    EXPECT_EQ(pane.IsExpanded("Setup"), 0);   // new groups start collapsed
    ExpectRowModel();
}

TEST_F(TaskPaneTest, TasksOfACollapsedGroupAppearOnlyWhenExpanded)
{
    pane.AddGroup("Setup", 1);
    // AddTask returns the group's task count after the add. The group may be named in any case or
    // by its header row, here 0. Tasks of a collapsed group add no rows.
    EXPECT_EQ(pane.AddTask("Setup", "Camera", 100), 1);
    EXPECT_EQ(pane.AddTask("setup", "Frame", 101), 2);
    EXPECT_EQ(pane.AddTask(0, "Schedule", 102), 3);
    EXPECT_EQ(Rows(), QStringList({"G:Setup"}));

    EXPECT_EQ(pane.Expand("SETUP", 1), 1);
    EXPECT_EQ(pane.IsExpanded("Setup"), 1);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "T:Camera", "T:Frame", "T:Schedule"}));
    ExpectRowModel();
}

TEST_F(TaskPaneTest, TaskAddedToAnExpandedGroupGoesRightAboveTheNextHeader)
{
    TwoGroups();
    // Info's header sits after Setup's header and its three tasks.
    ASSERT_EQ(HeaderRow("Info"), 4);
    // Inserting into Setup pushes Info's header down one row, from 4 to 5, and HeaderRow reads
    // this back from the stored index.
    EXPECT_EQ(pane.AddTask(0, "Motion", 103), 4);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "T:Camera", "T:Frame", "T:Schedule", "T:Motion", "G:Info", "T:Log"}));
    EXPECT_EQ(HeaderRow("Info"), 5);
    ExpectRowModel();

    // Adding to the last group moves no header.
    EXPECT_EQ(pane.AddTask(5, "Hdd", 201), 2);
    EXPECT_EQ(Rows().last(), "T:Hdd");
    EXPECT_EQ(HeaderRow("Setup"), 0);
    ExpectRowModel();
}

TEST_F(TaskPaneTest, FoldingTheFirstGroupMovesTheNextHeaderByItsTaskCount)
{
    TwoGroups();
    ASSERT_EQ(HeaderRow("Info"), 4);
    // Folding removes Setup's three task rows, so Info's stored index drops from 4 to 1; unfolding
    // puts it back at 4.
    EXPECT_EQ(pane.Expand("Setup", 0), 1);
    EXPECT_EQ(HeaderRow("Info"), 1);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "G:Info", "T:Log"}));
    ExpectRowModel();

    EXPECT_EQ(pane.Expand("Setup", 1), 1);
    EXPECT_EQ(HeaderRow("Info"), 4);
    ExpectRowModel();
}

TEST_F(TaskPaneTest, ExpandingIntoTheCurrentStateChangesNothing)
{
    TwoGroups();
    const QStringList before = Rows();
    // Expand returns 1 for a known group even when it is already in the asked state, and it adds
    // or removes no rows then.
    EXPECT_EQ(pane.Expand("Setup", 1), 1);
    EXPECT_EQ(pane.Expand("Setup", 5), 1);   // any non-zero means expand
    EXPECT_EQ(Rows(), before);
    pane.Expand("Info", 0);
    // Collapsing twice also returns 1; the expected list shows Info's Log row removed once.
    EXPECT_EQ(pane.Expand("Info", 0), 1);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "T:Camera", "T:Frame", "T:Schedule", "G:Info"}));
    ExpectRowModel();
}

TEST_F(TaskPaneTest, DeletingAGroupRemovesItsRowsAndLowersLaterHeaders)
{
    // Deleting an expanded Setup removes its header and three task rows, 4 in all; deleting a
    // collapsed one removes only its header.
    struct Case { bool expanded; int rowsRemoved; } cases[] = {{true, 4}, {false, 1}};
    for (const Case& c : cases) {
        // Each case starts from an empty pane, so captions added in the first pass do not collide
        // in the second.
        pane.ResetContent();
        pane.AddGroup("Zero");
        pane.AddGroup("Setup", 1);
        for (const char* task : {"Camera", "Frame", "Schedule"})
            pane.AddTask("Setup", task, 100);
        pane.AddGroup("Info");
        pane.AddTask("Info", "Log", 200);
        pane.AddGroup("Last");
        pane.Expand("Setup", c.expanded);
        pane.Expand("Info", 1);
        const int rows = pane.count();
        const int info = HeaderRow("Info");
        const int last = HeaderRow("Last");

        // Deletion finds the group regardless of case. Zero, above it, keeps row 0, while Info and
        // Last move up by the number of rows removed.
        EXPECT_EQ(pane.DeleteGroup("SETUP"), 1);
        EXPECT_EQ(pane.count(), rows - c.rowsRemoved);
        EXPECT_EQ(HeaderRow("Zero"), 0);
        EXPECT_EQ(HeaderRow("Info"), info - c.rowsRemoved);
        EXPECT_EQ(HeaderRow("Last"), last - c.rowsRemoved);
        EXPECT_EQ(Rows(), QStringList({"G:Zero", "G:Info", "T:Log", "G:Last"}));
        // The new header is appended after G:Zero, G:Info, T:Log and G:Last, so it lands on row 4.
        EXPECT_EQ(pane.AddGroup("Setup"), 4);   // the caption is free again
        ExpectRowModel();
    }
}

TEST_F(TaskPaneTest, DeletingATaskKeepsTheRestInOrder)
{
    TwoGroups();
    // The second argument indexes the group's tasks, not the list, so 1 removes Frame; Info's
    // header moves from 4 to 3.
    EXPECT_EQ(pane.DeleteTask("Setup", 1), 1);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "T:Camera", "T:Schedule", "G:Info", "T:Log"}));
    EXPECT_EQ(HeaderRow("Info"), 3);
    ExpectRowModel();

    pane.Expand("Setup", 0);
    // Deleting from a collapsed group changes no rows. The loss of Camera shows only when the
    // group is expanded again.
    EXPECT_EQ(pane.DeleteTask("Setup", 0), 1);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "G:Info", "T:Log"}));
    pane.Expand("Setup", 1);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "T:Schedule", "G:Info", "T:Log"}));
    ExpectRowModel();
}

TEST_F(TaskPaneTest, FailuresReturnTheirValueAndChangeNothing)
{
    TwoGroups();
    pane.Expand("Info", 0);
    // AddTask failures return -1 and the others return 0; IsGroup and IsExpanded answer 0 for
    // anything they cannot resolve. With Info collapsed, the rows are Setup, its three tasks and
    // the Info header, so rows 1 to 3 are task rows and pane.count() is 5.
    struct Case { const char* what; std::function<int()> call; int expected; } cases[] = {
        {"task to unknown group", [&] { return pane.AddTask("None", "X", 1); }, -1},
        {"task to row -1", [&] { return pane.AddTask(-1, "X", 1); }, -1},
        {"task to row past the end", [&] { return pane.AddTask(pane.count(), "X", 1); }, -1},
        {"task to a task row", [&] { return pane.AddTask(1, "X", 1); }, -1},
        {"task by id to a task row", [&] { return pane.AddTask(2, 5u, 1); }, -1},
        {"delete unknown group", [&] { return pane.DeleteGroup("None"); }, 0},
        {"delete task of unknown group", [&] { return pane.DeleteTask("None", 0); }, 0},
        {"delete task -1", [&] { return pane.DeleteTask("Setup", -1); }, 0},
        {"delete task past the end", [&] { return pane.DeleteTask("Setup", 3); }, 0},
        {"delete task of a collapsed group past the end", [&] { return pane.DeleteTask("Info", 1); }, 0},
        {"expand unknown group", [&] { return pane.Expand("None", 1); }, 0},
        {"enable task of unknown group", [&] { return pane.EnableTask("None", 0, 0); }, 0},
        {"enable task past the end", [&] { return pane.EnableTask("Setup", 3, 0); }, 0},
        {"enable task -1", [&] { return pane.EnableTask("Setup", -1, 0); }, 0},
        {"unknown group is not expanded", [&] { return pane.IsExpanded("None"); }, 0},
        {"row -1 is no group", [&] { return pane.IsGroup(-1); }, 0},
        {"row past the end is no group", [&] { return pane.IsGroup(pane.count()); }, 0},
        {"task row is no group", [&] { return pane.IsGroup(3); }, 0},
    };
    // Snapshots are taken before any call, and each failing call is checked to leave both the rows
    // and every stored header index unchanged.
    const QStringList rows = Rows();
    const auto headers = HeaderIndexes();
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(Rows(), rows) << c.what;
        EXPECT_EQ(HeaderIndexes(), headers) << c.what;
    }
    // None of the rejected EnableTask calls may have disabled any of Setup's tasks.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(pane.GetTask(row)->m_bEnabled, 1);
    EXPECT_EQ(pane.IsExpanded("Info"), 0);
    EXPECT_EQ(pane.GetGroup(-1), nullptr);
    EXPECT_EQ(pane.GetTask(0), nullptr);
}

TEST_F(TaskPaneTest, ResetContentEmptiesThePane)
{
    TwoGroups();
    pane.ResetContent();
    EXPECT_EQ(pane.count(), 0);
    // ResetContent removes the groups too, so the old caption is unknown and Expand returns 0.
    EXPECT_EQ(pane.Expand("Setup", 1), 0);
    EXPECT_EQ(pane.AddGroup("Setup"), 0);
    EXPECT_EQ(pane.AddTask("Setup", "Camera", 100), 1);   // a new group, without the old tasks
}

TEST_F(TaskPaneTest, IdOverloadsTakeTheirCaptionFromTheLookup)
{
    // Without a lookup the id itself is the caption.
    EXPECT_EQ(pane.AddGroup(1001u, 1), 0);
    EXPECT_EQ(pane.AddTask(0, 1002u, 32792), 1);
    pane.Expand(1001u, 1);
    EXPECT_EQ(Rows(), QStringList({"G:1001", "T:1002"}));
    // DeleteTask and DeleteGroup by id resolve to the same caption "1001" that the add used.
    EXPECT_EQ(pane.DeleteTask(1001u, 0), 1);
    EXPECT_EQ(pane.DeleteGroup(1001u), 1);
    EXPECT_EQ(pane.count(), 0);

    const std::map<unsigned int, QString> table = {{7, "Setup"}, {8, "Camera"}};
    // The looked-up caption is used exactly as a text caption would be. std::map::at throws
    // std::out_of_range for an id not in the table, so only 7 and 8 are passed here.
    pane.SetCaptionLookup([&table](unsigned int id) { return table.at(id); });
    EXPECT_EQ(pane.AddGroup(7u), 0);
    // The looked-up "Setup" counts for uniqueness just like a typed one, in any case.
    EXPECT_EQ(pane.AddGroup("SETUP"), -1);
    EXPECT_EQ(pane.AddTask(0, 8u, 32792), 1);
    EXPECT_EQ(pane.Expand(7u, 1), 1);
    EXPECT_EQ(Rows(), QStringList({"G:Setup", "T:Camera"}));
    // The third AddTask argument is stored as the task's command id, which clicks later send
    // through taskCommand.
    EXPECT_EQ(pane.GetTask(1)->m_nCommandId, 32792u);
}

TEST_F(TaskPaneTest, HitTestLeavesTheInsetsAndTheGapAboveHeadersEmpty)
{
    TwoGroups();
    // Row 0: header, y 0..36 (drawn from 12); row 1: task, y 37..61.
    struct Case { QPoint pt; int row; } cases[] = {
        {{kWidth / 2, 0}, -1},          // gap above the first header
        {{kWidth / 2, 11}, -1},
        {{kWidth / 2, 12}, 0},
        {{kWidth / 2, 36}, 0},
        {{11, 20}, -1},                  // left inset
        {{12, 20}, 0},
        {{kWidth - 13, 20}, 0},
        {{kWidth - 12, 20}, -1},         // right inset
        {{kWidth / 2, 37}, 1},
        {{11, 40}, -1},
        {{kWidth - 12, 40}, -1},
        {{kWidth / 2, 37 + 3 * 25}, -1}, // gap above the second header
        {{kWidth / 2, 37 + 3 * 25 + 12}, 4},
        {{kWidth / 2, kHeight - 1}, -1}, // below the last row
    };
    // The hit area is the row's rect minus 12 pixels on each side and, for headers, minus the
    // 12-pixel gap on top, so x 12 to 207 counts and x 11 and 208 do not. Info's header starts at
    // y 112 and is hit from y 124. The rows end at y 174, so y 399 hits nothing and gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(pane.HitTest(c.pt), c.row) << c.pt.x() << "," << c.pt.y();
}

TEST_F(TaskPaneTest, ClicksChooseTasksAndFoldGroups)
{
    TwoGroups();
    // Disables Frame, row 2, so one click sends a command and the next does not.
    pane.EnableTask("Setup", 1, 0);
    QSignalSpy commands(&pane, &CTaskPane::taskCommand);

    Click(RowPoint(1));
    ASSERT_EQ(commands.count(), 1);
    // The signal's first argument is the task's command id, 100 for Camera.
    EXPECT_EQ(commands.takeFirst().at(0).toUInt(), 100u);
    EXPECT_EQ(pane.currentRow(), 1);

    Click(RowPoint(2));   // disabled: selected, but nothing sent
    EXPECT_EQ(commands.count(), 0);
    EXPECT_EQ(pane.currentRow(), 2);

    // Header clicks toggle the group and send no command. Info is folded before Setup so that row
    // 4 is still Info's header for the second click.
    Click(RowPoint(4));   // the Info header
    EXPECT_EQ(pane.IsExpanded("Info"), 0);
    Click(RowPoint(4));
    EXPECT_EQ(pane.IsExpanded("Info"), 1);
    Click(RowPoint(0));
    EXPECT_EQ(pane.IsExpanded("Setup"), 0);
    EXPECT_EQ(commands.count(), 0);
    ExpectRowModel();

    pane.EnableTask("Setup", 1, 1);
    pane.Expand("Setup", 1);
    // With Setup unfolded again, row 2 is Frame, now enabled, so its id 101 is sent.
    Click(RowPoint(2));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.takeFirst().at(0).toUInt(), 101u);
}

TEST_F(TaskPaneTest, APressAndReleaseOnDifferentPlacesDoNothing)
{
    TwoGroups();
    QSignalSpy commands(&pane, &CTaskPane::taskCommand);
    // A click counts only when press and release hit the same row. A press in the inset or the gap
    // hits no row and must not arm a release on a real row.
    struct Case { const char* what; QPoint press; QPoint release; } cases[] = {
        {"task to task", RowPoint(1), RowPoint(2)},
        {"task to header", RowPoint(1), RowPoint(0)},
        {"header to task", RowPoint(4), RowPoint(5)},
        {"inset to task", QPoint(4, RowPoint(1).y()), RowPoint(1)},
        {"task to inset", RowPoint(1), QPoint(4, RowPoint(1).y())},
        {"gap to header", QPoint(kWidth / 2, 2), RowPoint(0)},
    };
    for (const Case& c : cases) {
        QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, c.release);
        EXPECT_EQ(commands.count(), 0) << c.what;
        EXPECT_EQ(pane.IsExpanded("Setup"), 1) << c.what;
        EXPECT_EQ(pane.IsExpanded("Info"), 1) << c.what;
    }
    // Other buttons do not click.
    QTest::mouseClick(pane.viewport(), Qt::RightButton, {}, RowPoint(1));
    EXPECT_EQ(commands.count(), 0);
}

TEST_F(TaskPaneTest, DoubleClickActsOnce)
{
    TwoGroups();
    QSignalSpy commands(&pane, &CTaskPane::taskCommand);
    // A widget sees a double click as press, release, double click, release.
    for (const int row : {4, 1}) {
        // Info is done first because folding it removes only row 5, so row 1 is still Camera on
        // the second pass. The double-click event must neither toggle the header back nor send
        // Camera's command a second time.
        Click(RowPoint(row));
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, {}, RowPoint(row));
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, RowPoint(row));
    }
    // Info was toggled once, to folded, and Camera's id was sent once.
    EXPECT_EQ(pane.IsExpanded("Info"), 0);
    EXPECT_EQ(commands.count(), 1);
}

// Space and Enter act on the row the arrow keys are on, as a click would.
TEST_F(TaskPaneTest, SpaceAndEnterActOnTheSelectedRow)
{
    // The pane is rebuilt for each key so every pass starts from TwoGroups' rows. Schedule, row 3,
    // is then disabled.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(int(key));
        pane.ResetContent();
        TwoGroups();
        pane.EnableTask("Setup", 2, 0);
        pane.setFocus();
        QSignalSpy commands(&pane, &CTaskPane::taskCommand);

        // With no current row, the key sends nothing.
        Key(key);   // nothing selected yet
        EXPECT_EQ(commands.count(), 0);

        pane.setCurrentRow(1);
        Key(key);
        ASSERT_EQ(commands.count(), 1);
        EXPECT_EQ(commands.takeFirst().at(0).toUInt(), 100u);

        Key(Qt::Key_Down);    // the keyboard moves the selection as in any list
        EXPECT_EQ(pane.currentRow(), 2);
        Key(key);
        ASSERT_EQ(commands.count(), 1);
        EXPECT_EQ(commands.takeFirst().at(0).toUInt(), 101u);

        Key(Qt::Key_Down);    // disabled
        Key(key);
        EXPECT_EQ(commands.count(), 0);

        // On a header, the key folds the group as a click would, moving Info's header from row 4
        // to row 1.
        pane.setCurrentRow(0);
        Key(key);
        EXPECT_EQ(pane.IsExpanded("Setup"), 0);
        EXPECT_EQ(HeaderRow("Info"), 1);
    }
}

// Enter chooses the task; it does not press the default button of the
// dialog the pane stands in.
TEST(TaskPaneInDialog, EnterStaysWithThePane)
{
    // A QDialog that receives Return presses its default button. The test expects the pane to take
    // the key itself: the command is sent, the button is not pressed and the dialog stays open.
    QDialog dialog;
    // The pane and the button are children of the dialog and are deleted with it.
    auto* pane = new CTaskPane(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(pane);
    layout->addWidget(ok);
    pane->AddGroup("Setup", 1);
    pane->AddTask("Setup", "Camera", 100);
    pane->Expand("Setup", 1);
    dialog.show();
    dialog.activateWindow();
    // Waiting for activation lets setFocus give the pane real keyboard focus before the key is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    pane->setFocus();
    pane->setCurrentRow(1);
    QSignalSpy commands(pane, &CTaskPane::taskCommand);
    QSignalSpy pressed(ok, &QPushButton::clicked);
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(commands.count(), 1);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TaskPaneTest, HandCursorWhileARowIsUnderThePointer)
{
    TwoGroups();
    // Reads the cursor set on the viewport, which is where the pane changes it.
    const auto shape = [&] { return pane.viewport()->cursor().shape(); };
    MoveTo(RowPoint(1));
    EXPECT_EQ(shape(), Qt::PointingHandCursor);
    // The inset lies outside every hit area, so the arrow cursor returns; a Leave event also
    // restores it.
    MoveTo(QPoint(4, RowPoint(1).y()));   // inset
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    MoveTo(RowPoint(0));
    EXPECT_EQ(shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pane.viewport(), &leave);
    EXPECT_EQ(shape(), Qt::ArrowCursor);

    // When rows move under a resting pointer, it follows what is now there.
    MoveTo(RowPoint(5));                  // the Log task
    pane.Expand("Setup", 0);              // Log moves up to row 2; row 5 is gone
    // RowPoint(5) is at y 161. After folding, the rows end at y 98, so the resting pointer is over
    // no row and the cursor is expected to change without a new move event.
    EXPECT_EQ(shape(), Qt::ArrowCursor);
}

TEST_F(TaskPaneTest, RowsThatDoNotFitScrollAndStayClickable)
{
    // Thirty tasks make 37 + 30 × 25 = 787 pixels of rows against a 400-pixel pane, so the list
    // must scroll.
    pane.AddGroup("Setup", 1);
    for (unsigned int i = 0; i < 30; ++i)
        pane.AddTask("Setup", QString("Task %1").arg(i), 1000 + i);
    pane.Expand("Setup", 1);
    QScrollBar* bar = pane.verticalScrollBar();
    pane.doItemsLayout();   // what the event loop would do before the next paint
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());

    // After scrolling to the end, the last row's rect is in viewport coordinates and lies within
    // the viewport. A click at its centre must reach Task 29, id 1000 + 29, so hit testing must
    // work on the scrolled rows.
    const int last = pane.count() - 1;
    const QRect rect = pane.visualItemRect(pane.item(last));
    ASSERT_LE(rect.bottom(), pane.viewport()->height());
    QSignalSpy commands(&pane, &CTaskPane::taskCommand);
    Click(QPoint(kWidth / 2, rect.center().y()));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.takeFirst().at(0).toUInt(), 1029u);
}

TEST(TaskPaneGrayImage, EveryNonBlackPixelBecomesItsGreyLevel)
{
    // One pixel per case in a single-row image, so column x checks cases[x]. Black and transparent
    // black stay as they are and alpha is carried over. Pure red, green and blue map to three
    // different levels, so swapped channels would show.
    struct Case { QRgb in; QRgb out; } cases[] = {
        {qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255)},
        {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},
        {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
        {qRgba(255, 0, 0, 255), qRgba(76, 76, 76, 255)},
        {qRgba(0, 255, 0, 255), qRgba(149, 149, 149, 255)},
        {qRgba(0, 0, 255, 255), qRgba(29, 29, 29, 255)},
        {qRgba(1, 0, 0, 255), qRgba(0, 0, 0, 255)},           // not black, but its level rounds to 0
        {qRgba(0x21, 0x5D, 0xC6, 255), qRgba(87, 87, 87, 255)},
        {qRgba(200, 100, 50, 128), qRgba(124, 124, 124, 128)}, // alpha kept
    };
    QImage image(int(std::size(cases)), 1, QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, 0, cases[x].in);
    // GrayImage is static and is called here on a plain image, without a pane.
    const QImage gray = CTaskPane::GrayImage(image);
    ASSERT_EQ(gray.size(), image.size());
    for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(gray.pixel(x, 0), cases[x].out) << "pixel " << x << " " << std::hex << cases[x].in;
}

// Slot(n) packs n*16+1 into the low byte, n*8+2 into the next and n*4+3 into the third. For n = 1
// that gives 17, 10 and 7; for the largest slot used, 14, the low byte is 225, so no part
// overflows a byte.
class TaskPanePaintTest : public TaskPaneTest
{
protected:
    // Every slot a colour of its own, with red, green and blue all different
    // so that a swapped byte order shows.
    static quint32 Slot(int n) { return quint32(n * 16 + 1) | quint32(n * 8 + 2) << 8 | quint32(n * 4 + 3) << 16; }
    // Reads red from the slot's low byte, so Rgb(1) is qRgb(17, 10, 7). The probes match only if
    // the pane takes scheme values in that byte order.
    static QRgb Rgb(int n)
    {
        const quint32 c = Slot(n);
        return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }

    void SetUp() override
    {
        TaskPaneTest::SetUp();
        // Slot n goes to the n-th parameter. The probes below show each slot's role: 13 and 14 for
        // the background's top and bottom, 5 and 4 for special and ordinary task fill, 6 for task
        // borders, 8 for the keyboard frame and 1 for captions.
        pane.SetColorScheme(Slot(1), Slot(2), Slot(3), Slot(4), Slot(5), Slot(6), Slot(7), Slot(8), Slot(9),
                            Slot(10), Slot(11), Slot(12), Slot(13), Slot(14));
    }

    // Converted to RGB32 so every pixel carries full alpha and compares directly with qRgb values.
    QImage Render() { return pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(TaskPanePaintTest, SchemeColoursLandWhereTheyBelong)
{
    TwoGroups();
    // Arrows are switched off so no arrow pixels fall on the header probes.
    pane.EnableArrows(0);
    const QImage img = Render();
    ASSERT_EQ(img.size(), QSize(kWidth, kHeight));
    const int r = kWidth - 13;                      // rightmost drawn column
    const int info = 37 + 3 * 25;                   // top of the Info header row
    const int logRow = info + 37;
    // The header is drawn from y 12, and its top corners are cut, so background shows at (12,12),
    // (13,12) and (r,12). The special header runs from slot 9 on the left to slot 10 on the right.
    // Tasks have a slot-6 border on both sides, and only the last task of a group has a slot-6
    // line on its bottom row, y 37 + 75 - 1 = 111.
    struct Probe { const char* what; QPoint pt; QRgb rgb; } probes[] = {
        {"background top", {4, 0}, Rgb(13)},
        {"background bottom", {4, kHeight - 1}, Rgb(14)},
        {"cut corner left", {12, 12}, Rgb(13)},
        {"cut corner left, second column", {13, 12}, Rgb(13)},
        {"left column", {12, 14}, Rgb(9)},
        {"second column", {13, 13}, Rgb(9)},
        {"gradient start", {14, 12}, Rgb(9)},
        {"gradient end", {r - 2, 12}, Rgb(10)},
        {"right column", {r, 14}, Rgb(10)},
        {"cut corner right", {r, 12}, Rgb(13)},
        {"special task fill", {16, 37 + 2}, Rgb(5)},
        {"task border left", {12, 37 + 5}, Rgb(6)},
        {"task border right", {r, 37 + 5}, Rgb(6)},
        {"no line under a task that is not last", {16, 37 + 24}, Rgb(5)},
        {"line under the last task", {16, 37 + 3 * 25 - 1}, Rgb(6)},
        {"ordinary header start", {14, info + 12}, Rgb(11)},
        {"ordinary header end", {r - 2, info + 12}, Rgb(12)},
        {"ordinary task fill", {16, logRow + 2}, Rgb(4)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(img.pixel(p.pt), p.rgb) << p.what << " at " << p.pt.x() << "," << p.pt.y();
}

// While the pane has the keyboard, the row the arrow keys are on is framed
// in its caption's colour; without the keyboard, or with the frame switched
// off, it is drawn as any other row.
TEST_F(TaskPanePaintTest, TheKeyboardsRowIsFramed)
{
    TwoGroups();
    pane.EnableArrows(0);
    // The window must be active for setFocus to give real focus. hasFocus is asserted so a focus
    // failure is reported as such rather than as a colour mismatch.
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    pane.setFocus();
    pane.setCurrentRow(0);
    QTest::keyClick(&pane, Qt::Key_Down);  // the Camera task, row 1
    ASSERT_EQ(pane.currentRow(), 1);
    ASSERT_TRUE(pane.hasFocus());
    // The frame runs 2 pixels inside the task area, 2 pixels wide.
    const QPoint left(12 + 2, 37 + 12);
    const QPoint top(kWidth / 2, 37 + 3);
    QImage img = Render();
    EXPECT_EQ(img.pixel(left), Rgb(8)) << "left edge";
    EXPECT_EQ(img.pixel(top), Rgb(8)) << "top edge";
    // The same column one row lower lies in Frame, which is not framed and shows the special fill.
    EXPECT_EQ(img.pixel(QPoint(left.x(), left.y() + 25)), Rgb(5)) << "the next task is not framed";

    pane.EnableFocusRect(0);
    EXPECT_EQ(Render().pixel(left), Rgb(5));
    pane.EnableFocusRect(1);
    pane.clearFocus();
    EXPECT_EQ(Render().pixel(left), Rgb(5)) << "no keyboard, no frame";
}

TEST_F(TaskPanePaintTest, DisabledIconIsDrawnGrey)
{
    // Setup is special, so both tasks sit on the slot-5 fill. The icons are pure red, so a single
    // pixel tells a coloured icon from a grey one.
    pane.AddGroup("Setup", 1);
    pane.AddTask("Setup", "On", 1, SolidIcon(QColor(255, 0, 0)));
    pane.AddTask("Setup", "Off", 2, SolidIcon(QColor(255, 0, 0)));
    pane.Expand("Setup", 1);
    pane.EnableTask("Setup", 1, 0);
    const QImage img = Render();
    // Icons stand 8 pixels into the task area, vertically centred.
    const QPoint on(12 + 8 + 8, 37 + 12);
    const QPoint off(12 + 8 + 8, 37 + 25 + 12);
    EXPECT_EQ(img.pixel(on), qRgb(255, 0, 0));
    // 76 is also the level GrayImage gives pure red in the table above.
    EXPECT_EQ(img.pixel(off), qRgb(76, 76, 76));

    pane.EnableTask("Setup", 1, 1);
    EXPECT_EQ(Render().pixel(off), qRgb(255, 0, 0));
}

TEST_F(TaskPanePaintTest, ArrowsCanBeSwitchedOff)
{
    pane.AddGroup("Setup", 1);
    // The arrow stands 23 pixels from the header's right edge, one below its
    // top. The header gradient runs from left to right, so without the arrow
    // every column there is one colour from top to bottom.
    const QRect arrow(kWidth - 12 - 23, 13, 19, 20);
    // Counts pixels in the arrow box that differ from the same column at y 35, which is inside the
    // header but below the box. With a gradient that varies only horizontally, the count is 0 when
    // no arrow is drawn.
    const auto marked = [&](const QImage& img) {
        int count = 0;
        for (int x = arrow.left(); x <= arrow.right(); ++x) {
            for (int y = arrow.top(); y <= arrow.bottom(); ++y)
                count += img.pixel(x, y) != img.pixel(x, 35);
        }
        return count;
    };
    // More than 40 differing pixels means an arrow is drawn.
    EXPECT_GT(marked(Render()), 40);
    pane.EnableArrows(0);
    EXPECT_EQ(marked(Render()), 0);
}

TEST_F(TaskPanePaintTest, CaptionsFollowTheWidgetsFont)
{
    pane.AddGroup("Setup", 1);
    pane.EnableArrows(0);
    // Lines of the header that show caption colour.
    const auto captionHeight = [&] {
        const QImage img = Render();
        int lines = 0;
        // Scans the header's drawn lines, y 12 to 36, counting each line in which any pixel
        // between the insets has the caption colour, slot 1.
        for (int y = 12; y < 37; ++y) {
            bool found = false;
            for (int x = 12; x < kWidth - 12 && !found; ++x)
                found = img.pixel(x, y) == Rgb(1);
            lines += found;
        }
        return lines;
    };
    QFont small = pane.font();
    small.setPixelSize(9);
    pane.setFont(small);
    const int smallLines = captionHeight();
    QFont large = pane.font();
    large.setPixelSize(18);
    pane.setFont(large);
    EXPECT_GT(smallLines, 0);
    // The header stays 37 pixels high, yet the 18-pixel font must cover more than four lines
    // beyond the 9-pixel one, so captions must follow the widget's font.
    EXPECT_GT(captionHeight(), smallLines + 4);
}

} // namespace
