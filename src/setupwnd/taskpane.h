#pragma once

#include "dvrexport.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The navigation column: collapsible groups of tasks, one list row per
// visible group header or task. Clicking a task (or Space or Enter on it)
// emits taskCommand with the task's command id; clicking a header folds or
// unfolds its group. While the pane has the keyboard, a frame marks the row
// the arrow keys are on (EnableFocusRect(0) leaves it out).
//
// Row model: a group's header is at row m_nIndex; when the group is expanded
// its tasks follow in rows m_nIndex+1 ... m_nIndex+n. Every row's item data is
// its group. Header rows are 37 pixels high (a 12-pixel gap, then the
// header), task rows 25.
class DVRCONFIG_EXPORT CTaskPane : public QListWidget
{
    Q_OBJECT

public:
    class DVRCONFIG_EXPORT CTask
    {
    public:
        CTask(const QString& caption, unsigned int commandId, const QIcon& icon);
        virtual ~CTask();
        CTask(const CTask&) = delete;
        CTask& operator=(const CTask&) = delete;

        QString m_strCaption;
        QIcon m_Icon;               // 16x16
        unsigned int m_nCommandId;
        int m_bEnabled = 1;
    };

    class DVRCONFIG_EXPORT CGroup
    {
    public:
        CGroup(const QString& caption, int special);
        virtual ~CGroup();
        CGroup(const CGroup&) = delete;
        CGroup& operator=(const CGroup&) = delete;

        QString m_strCaption;
        int m_bExpanded = 0;
        int m_nIndex = -1;          // header row; -1 until the header is inserted
        int m_bSpecial = 0;         // chooses the header and task-area colours
        std::vector<std::unique_ptr<CTask>> m_Tasks;
    };

    // Gives the caption of a resource id for the id-taking overloads.
    using CaptionLookup = std::function<QString(unsigned int resourceId)>;

    explicit CTaskPane(QWidget* parent = nullptr);
    ~CTaskPane() override;

    // Group captions are matched without regard to case.
    // Header row of the new (collapsed, last) group; -1 when the caption is taken.
    int AddGroup(const QString& text, int special = 0);
    int AddGroup(unsigned int resourceId, int special = 0);

    // Number of tasks in the group after the addition; -1 when there is no
    // such group (or the row is not a header row).
    int AddTask(const QString& groupText, const QString& taskText, unsigned int commandId,
                const QIcon& icon = QIcon());
    int AddTask(int groupRow, const QString& taskText, unsigned int commandId, const QIcon& icon = QIcon());
    int AddTask(int groupRow, unsigned int resourceId, unsigned int commandId, const QIcon& icon = QIcon());

    // 1 when done, 0 when the group or task does not exist.
    int DeleteGroup(const QString& text);
    int DeleteGroup(unsigned int resourceId);
    int DeleteTask(const QString& groupText, int taskIndex);
    int DeleteTask(unsigned int resourceId, int taskIndex);
    int Expand(const QString& text, int expand);
    int Expand(unsigned int resourceId, int expand);
    int EnableTask(const QString& groupText, int taskIndex, int enable);

    int IsExpanded(const QString& text) const;   // 0 as well for an unknown group
    int IsGroup(int row) const;

    void EnableFocusRect(int enable);
    void EnableArrows(int enable);
    // Fourteen colours as 0x00BBGGRR values, in slot order: header captions
    // (special, ordinary, hot), task-area fills (ordinary, special), task-area
    // border, task captions (hot, normal), header gradients (special start,
    // end, ordinary start, end), background gradient (top, bottom).
    void SetColorScheme(quint32 c1, quint32 c2, quint32 c3, quint32 c4, quint32 c5, quint32 c6, quint32 c7,
                        quint32 c8, quint32 c9, quint32 c10, quint32 c11, quint32 c12, quint32 c13, quint32 c14);
    void SetCaptionLookup(CaptionLookup lookup);

    void ResetContent();

    // Row under a viewport point, with the 12-pixel side insets and the gap
    // above headers taken off; -1 for none.
    int HitTest(const QPoint& pt) const;
    // The group a row belongs to and, for task rows, its task; null outside.
    const CGroup* GetGroup(int row) const;
    const CTask* GetTask(int row) const;

    // The image drawn for a disabled task's icon: every pixel that is not
    // black becomes its grey level 0.299R + 0.587G + 0.114B; alpha is kept.
    static QImage GrayImage(const QImage& image);

signals:
    void taskCommand(unsigned int commandId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    enum Slot {
        HeaderTextSpecial, HeaderTextOrdinary, HeaderTextHot, TaskFillOrdinary, TaskFillSpecial, TaskBorder,
        TaskTextHot, TaskText, HeaderSpecialStart, HeaderSpecialEnd, HeaderOrdinaryStart, HeaderOrdinaryEnd,
        BackgroundTop, BackgroundBottom, SlotCount
    };

    CGroup* FindGroup(const QString& text) const;
    CGroup* GroupOfRow(int row) const;
    CGroup* HeaderGroup(int row) const;
    int AddTaskTo(CGroup* group, const QString& taskText, unsigned int commandId, const QIcon& icon);
    void ExpandGroup(CGroup* group, bool expand);
    void InsertRow(int row, CGroup* group, const QString& caption);
    void RemoveRow(int row);
    void ShiftIndexes(int after, int by);
    void AfterRowsChanged();
    void Click(int row);
    void SetHotRow(int row);
    void MakeFonts();
    QRect RowRect(int row) const;

    void DrawHeader(QPainter& painter, int row, const CGroup& group) const;
    void DrawTask(QPainter& painter, int row, const CGroup& group, std::size_t taskNo) const;
    void DrawFocus(QPainter& painter, const QRect& rect, const QColor& color) const;

    std::vector<std::unique_ptr<CGroup>> m_Groups;
    std::array<QPixmap, 8> m_Arrows;
    QFont m_fontNormal, m_fontBold, m_fontUnderline;
    std::array<QColor, SlotCount> m_Colors;
    CaptionLookup m_CaptionLookup;
    int m_nHotRow = -1;
    int m_nPressedRow = -1;
    std::optional<QPoint> m_ptMouse;    // last pointer position over the viewport
    int m_bFocusRect = 1;
    int m_bArrows = 1;
};
