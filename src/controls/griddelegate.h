#pragma once

#include <QStyledItemDelegate>

class CGridModel;
class QAbstractItemView;
class QStyleOptionSlider;

// Draws the body cells of a grid view and gives each cell kind its editor:
// a line edit for editable text, a combo box for lists, a slider and a spin
// box for slider and arrow cells. Check boxes and the arrows of arrow cells
// react to clicks here, without an editor.
class CGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // grid shows model; the delegate styles its cells after grid and steps values in model.
    CGridDelegate(QAbstractItemView* grid, CGridModel& model);
    ~CGridDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The part of a cell drawn in cellRect that its note takes (empty: none)
    // and the part left for what the cell holds.
    QRect NoteRect(const QRect& cellRect, const QModelIndex& index) const;
    QRect ContentRect(const QRect& cellRect, const QModelIndex& index) const;
    // The value a slider cell drawn in cellRect takes for a press at pos.
    int SliderValueAt(const QRect& cellRect, const QModelIndex& index, const QPoint& pos) const;
    // The part of an arrow cell that holds the arrows.
    static QRect ArrowRect(const QRect& cellRect);
    // The check box of a check cell.
    QRect CheckRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QStyleOptionSlider SliderOption(const QRect& cellRect, const QModelIndex& index) const;
    QFont CellFont(const QModelIndex& index) const;

    QAbstractItemView* m_pGrid;
    CGridModel& m_Model;
};
