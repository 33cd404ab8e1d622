/*
 * Paints grid body cells by the kind read from CellTypeRole, builds an editor for each editable
 * kind, and moves values between editors and the model through EditRole. NoteRect carves a
 * right-hand note area from a cell and ContentRect leaves the rest. paint, SliderValueAt and the
 * editors' placement all start from these same rectangles, so hit tests match the drawing. Check
 * cells and the arrows of arrow cells get no editor: editorEvent toggles checks through the model
 * and steps arrow values through m_Model. The list editor commits when the operator picks an item
 * and reverts when its list closes without a pick.
 */
#include "controls/griddelegate.h"

#include "controls/gridmodel.h"

#include <QAbstractItemView>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

GridCellType TypeOf(const QModelIndex& index)
{
    // An index without this role yields 0, which is then cast to the enum.
    return GridCellType(index.data(CGridModel::CellTypeRole).toInt());
}

QStyle* StyleOf(const QWidget* widget)
{
    // Falls back to the application style when there is no widget.
    return widget ? widget->style() : QApplication::style();
}

// The list editor. Its edit ends when its list closes: with a pick the
// pick is committed, without one (Escape, a click elsewhere) nothing is.
class ListEditor : public QComboBox
{
public:
    explicit ListEditor(QWidget* parent) : QComboBox(parent)
    {
        // The list's window hides however it is closed; hidePopup is not
        // called when Escape closes it.
        m_pListWindow = view()->window();
        m_pListWindow->installEventFilter(this);
    }

    // Called on every hide of the list's window, including the one that comes before a pick; when
    // it is empty, nothing is called.
    std::function<void()> onListClosed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pListWindow && event->type() == QEvent::Hide && onListClosed)
            onListClosed();
        // The event is not consumed, so the combo box's own filtering of its popup still runs.
        return QComboBox::eventFilter(watched, event);
    }

private:
    QWidget* m_pListWindow = nullptr;
};

// A grid cell holds one line: a line break that arrives in the editor (a
// pasted text) becomes a blank there, where the operator sees it.
class OneLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Example: "a\r\nb" with pos 4 becomes "a b" with pos 3; a lone "\n" becomes a blank and
    // leaves the length and pos unchanged. The result is always Acceptable.
    State validate(QString& input, int& pos) const override
    {
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input[i] != u'\r' && input[i] != u'\n')
                continue;
            const bool pair = input[i] == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n';
            input.replace(i, pair ? 2 : 1, u' ');
            // Only a CR LF pair shortens the text, so only then does a cursor behind it move back
            // by one.
            if (pair && pos > i)
                --pos;
        }
        return Acceptable;
    }
};

} // namespace

CGridDelegate::CGridDelegate(QAbstractItemView* grid, CGridModel& model)
    : QStyledItemDelegate(grid), m_pGrid(grid), m_Model(model)
{
}

CGridDelegate::~CGridDelegate() = default;

QRect CGridDelegate::ArrowRect(const QRect& cellRect)
{
    // Right-aligned and at most 16 wide. Example: a cell at x 0 and 20 wide gives width 10 and
    // left 19 - 10 + 1 = 10, since right() is the last pixel inside.
    const int width = std::min(16, cellRect.width() / 2);
    return QRect(cellRect.right() - width + 1, cellRect.top(), width, cellRect.height());
}

QRect CGridDelegate::CheckRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyle* style = StyleOf(m_pGrid);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, m_pGrid),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &option, m_pGrid));
    const auto format = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const Qt::Alignment placing = (format & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    // The box takes the cell text's horizontal alignment, is always centred vertically, and keeps
    // 3 pixels from each side.
    return QStyle::alignedRect(option.direction, placing, size, option.rect.adjusted(3, 0, -3, 0));
}

QFont CGridDelegate::CellFont(const QModelIndex& index) const
{
    const QVariant font = index.data(Qt::FontRole);
    return font.isValid() ? font.value<QFont>() : m_pGrid->font();
}

QRect CGridDelegate::NoteRect(const QRect& cellRect, const QModelIndex& index) const
{
    const QString note = index.data(CGridModel::NoteRole).toString();
    if (note.isEmpty())
        return QRect();
    // Never more than half the cell: what the cell holds comes first.
    const int width = std::min(QFontMetrics(CellFont(index)).horizontalAdvance(note) + 8, cellRect.width() / 2);
    return QRect(cellRect.right() - width + 1, cellRect.top(), width, cellRect.height());
}

QRect CGridDelegate::ContentRect(const QRect& cellRect, const QModelIndex& index) const
{
    const QRect note = NoteRect(cellRect, index);
    return note.isEmpty() ? cellRect : cellRect.adjusted(0, 0, -note.width(), 0);
}

QStyleOptionSlider CGridDelegate::SliderOption(const QRect& cellRect, const QModelIndex& index) const
{
    QStyleOptionSlider option;
    option.initFrom(m_pGrid);
    // Focus is cleared so the style draws no focus frame on a slider; the delegate draws its own.
    option.state &= ~QStyle::State_HasFocus;
    option.state |= QStyle::State_Horizontal;
    option.rect = cellRect.adjusted(4, 1, -4, -1);
    option.orientation = Qt::Horizontal;
    option.minimum = index.data(CGridModel::MinimumRole).toInt();
    option.maximum = index.data(CGridModel::MaximumRole).toInt();
    option.sliderPosition = option.sliderValue = index.data(CGridModel::ValueRole).toInt();
    option.tickPosition = QSlider::NoTicks;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return option;
}

int CGridDelegate::SliderValueAt(const QRect& cellRect, const QModelIndex& index, const QPoint& pos) const
{
    // Works in the content rect, as paint does, so a note beside the slider does not shift the
    // value.
    const QStyleOptionSlider option = SliderOption(ContentRect(cellRect, index), index);
    const QStyle* style = StyleOf(m_pGrid);
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, m_pGrid);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_pGrid);
    // Measured from the handle's centre. Example: groove at x 10 and 110 wide, handle 10, range
    // 0..50: the span is 100, and a press at x 65 gives 65 - 10 - 5 = 50, so the value is 25. The
    // max keeps the span at least 1 when the handle fills the groove.
    const int span = std::max(groove.width() - handle.width(), 1);
    return QStyle::sliderValueFromPosition(option.minimum, option.maximum,
                                           pos.x() - groove.x() - handle.width() / 2, span);
}

void CGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    // Copies the option and fills in the model's text, font and alignment for this index.
    initStyleOption(&opt, index);
    const GridCellType type = TypeOf(index);
    QStyle* style = StyleOf(m_pGrid);

    painter->save();
    // Keeps every drawing step below inside the cell.
    painter->setClipRect(opt.rect);
    const QColor background = index.data(Qt::BackgroundRole).value<QColor>();
    painter->fillRect(opt.rect, background.isValid() ? background : opt.palette.color(QPalette::Base));
    // A tint rather than the highlight colour, so cell colours stay readable.
    if (opt.state & QStyle::State_Selected) {
        QColor tint = opt.palette.color(QPalette::Highlight);
        tint.setAlpha(72);
        painter->fillRect(opt.rect, tint);
    }

    const QColor foreground = index.data(Qt::ForegroundRole).value<QColor>();
    const QColor textColour = foreground.isValid() ? foreground : opt.palette.color(QPalette::Text);
    // The note is drawn first, on the right, before opt.rect is narrowed to the content.
    const QRect noteRect = NoteRect(opt.rect, index);
    if (!noteRect.isEmpty()) {
        painter->setFont(opt.font);
        painter->setPen(textColour);
        const QString note = index.data(CGridModel::NoteRole).toString();
        const QRect inside = noteRect.adjusted(2, 1, -4, -2);
        painter->drawText(inside, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(opt.font).elidedText(note, Qt::ElideRight, inside.width()));
    }
    // What the cell holds keeps to the rest.
    const QRect cellRect = opt.rect;
    // From here opt.rect is the content part, while cellRect keeps the whole cell for the focus
    // frame.
    opt.rect = ContentRect(cellRect, index);
    QRect textRect = opt.rect.adjusted(3, 1, -4, -2);

    switch (type) {
    case GridCellType::Check: {
        QStyleOptionViewItem box(opt);
        box.rect = CheckRect(opt, index);
        // Only the enabled bit survives, plus On or Off; selection and focus do not change the
        // box.
        box.state = (opt.state & QStyle::State_Enabled)
                    | (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                             : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, m_pGrid);
        // An empty rect is invalid, so the text step below skips check cells.
        textRect = QRect();
        break;
    }
    case GridCellType::Slider: {
        // Styles place the groove's filled part in coordinates of a slider
        // at the origin, so the slider is drawn there and moved into the cell.
        QStyleOptionSlider slider = SliderOption(opt.rect, index);
        const QPoint origin = slider.rect.topLeft();
        slider.rect.moveTopLeft(QPoint(0, 0));
        painter->save();
        painter->translate(origin);
        style->drawComplexControl(QStyle::CC_Slider, &slider, painter, m_pGrid);
        painter->restore();
        textRect = QRect();
        break;
    }
    case GridCellType::Arrow: {
        const QRect arrows = ArrowRect(opt.rect);
        QStyleOption arrow;
        arrow.initFrom(m_pGrid);
        arrow.palette.setColor(QPalette::ButtonText, textColour);
        // Up arrow in the top half, down arrow in the bottom half. Example: arrows at top 0 and 20
        // high give an up rect at y 1 and a down rect at center().y() + 1 = 10, each 9 high.
        arrow.rect = QRect(arrows.left(), arrows.top() + 1, arrows.width(), arrows.height() / 2 - 1);
        style->drawPrimitive(QStyle::PE_IndicatorArrowUp, &arrow, painter, m_pGrid);
        arrow.rect = QRect(arrows.left(), arrows.center().y() + 1, arrows.width(), arrows.height() / 2 - 1);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_pGrid);
        // The text stops 2 pixels left of the arrows.
        textRect.setRight(arrows.left() - 2);
        break;
    }
    case GridCellType::List:
        // The drop arrow marks the cell the keyboard is on.
        if (opt.state & QStyle::State_HasFocus) {
            const QRect arrows = ArrowRect(opt.rect);
            QStyleOption arrow;
            arrow.initFrom(m_pGrid);
            arrow.rect = arrows.adjusted(2, 0, -2, 0);
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_pGrid);
            textRect.setRight(arrows.left() - 2);
        }
        break;
    case GridCellType::Text:
        break;
    }

    // Check and slider cells cleared textRect above, so only text, list and arrow cells draw text
    // here.
    if (textRect.isValid() && !opt.text.isEmpty()) {
        painter->setFont(opt.font);
        painter->setPen(textColour);
        const QString text = QFontMetrics(opt.font).elidedText(opt.text, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine, text);
    }

    // With whole rows selected the row's tint already shows where the keyboard is.
    if ((opt.state & QStyle::State_HasFocus) && m_pGrid->selectionBehavior() != QAbstractItemView::SelectRows) {
        QPen pen(opt.palette.color(QPalette::Highlight), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The frame goes round the whole cell, note included, inset so the 2-pixel pen stays
        // inside the clip.
        painter->drawRect(QRectF(cellRect).adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

QWidget* CGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    switch (TypeOf(index)) {
    case GridCellType::Text: {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        line->setValidator(new OneLineValidator(line));
        // A limit of 0 or below, or a missing one, leaves the line edit's own default length.
        if (const int limit = index.data(CGridModel::TextLimitRole).toInt(); limit > 0)
            line->setMaxLength(limit);
        line->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
        editor = line;
        break;
    }
    case GridCellType::List: {
        auto* list = new ListEditor(parent);
        list->addItems(index.data(CGridModel::ChoicesRole).toStringList());
        list->setMaxVisibleItems(16);
        // Picking commits at once, like a menu. (createEditor is const by
        // Qt's interface; the signals it needs are not.)
        auto* self = const_cast<CGridDelegate*>(this);
        // Shared by both lambdas, so whichever runs last still sees whether a pick happened.
        auto picked = std::make_shared<bool>(false);
        connect(list, &QComboBox::activated, self, [self, list, picked] {
            *picked = true;
            // The commit must come before the close, since a close alone does not write to the
            // model.
            emit self->commitData(list);
            emit self->closeEditor(list);
        });
        // A pick arrives just after the list closes; wait for it before
        // ending the edit without one.
        list->onListClosed = [self, list, picked] {
            // A zero-time timer runs after the events already queued, which is where a pick
            // arrives; with list as its context, it is dropped if the list is gone.
            QTimer::singleShot(0, list, [self, list, picked] {
                if (!*picked)
                    emit self->closeEditor(list, QAbstractItemDelegate::RevertModelCache);
            });
        };
        // Open the list as soon as the editor is in place.
        QTimer::singleShot(0, list, [list] { list->showPopup(); });
        editor = list;
        break;
    }
    case GridCellType::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(index.data(CGridModel::MinimumRole).toInt(), index.data(CGridModel::MaximumRole).toInt());
        // Filled so the painted slider of the cell does not show through the editor.
        slider->setAutoFillBackground(true);
        editor = slider;
        break;
    }
    case GridCellType::Arrow: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(index.data(CGridModel::MinimumRole).toInt(), index.data(CGridModel::MaximumRole).toInt());
        spin->setFrame(false);
        spin->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
        editor = spin;
        break;
    }
    case GridCellType::Check:
        // Check cells never get an editor; editorEvent toggles them.
        return nullptr;
    }
    // The view's font comes first and a cell's FontRole replaces it.
    editor->setFont(option.font);
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        editor->setFont(font.value<QFont>());
    return editor;
}

void CGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
    else if (auto* list = qobject_cast<QComboBox*>(editor))
        list->setCurrentIndex(list->findText(text));
    else if (auto* slider = qobject_cast<QSlider*>(editor))
        slider->setValue(index.data(CGridModel::ValueRole).toInt());
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(index.data(CGridModel::ValueRole).toInt());
}

void CGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
        if (list->currentIndex() >= 0)
            model->setData(index, list->currentText(), Qt::EditRole);
    } else if (auto* slider = qobject_cast<QSlider*>(editor)) {
        // Slider and spin values go to the model as text through EditRole, as typed text does.
        model->setData(index, QString::number(slider->value()), Qt::EditRole);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Takes in text that was typed but not yet accepted, so it is not lost when the edit ends.
        spin->interpretText();
        model->setData(index, QString::number(spin->value()), Qt::EditRole);
    }
}

void CGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex&) const
{
    // The editor covers the whole cell, including any note.
    editor->setGeometry(option.rect);
}

bool CGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    // Disabled cells react to nothing here; the view handles the event.
    if (!(index.flags() & Qt::ItemIsEnabled))
        return false;
    const GridCellType type = TypeOf(index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // With Ctrl or Shift the click is about the selection, not the cell.
        if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
            return false;
        const QPoint pos = mouse->position().toPoint();
        if (type == GridCellType::Check) {
            // A click beside the box is left to the view, so it only selects.
            if (!CheckRect(option, index).contains(pos))
                return false;
            if (event->type() == QEvent::MouseButtonRelease) {
                const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
                // Toggles on release only, so a press that turns into a drag does not toggle.
                model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
                return true;
            }
            // The press goes on to make the cell current; a double-click is
            // two clicks, each toggling on its release.
            return event->type() == QEvent::MouseButtonDblClick;
        }
        if (type == GridCellType::Arrow) {
            const QRect arrows = ArrowRect(option.rect);
            // Arrows react to the press and the double-click; the release is left to the view.
            if (!arrows.contains(pos) || event->type() == QEvent::MouseButtonRelease)
                return false;
            // The upper half steps by +1, the lower half by -1. Example: arrows at top 0 and 20
            // high: y 9 steps up, y 10 steps down.
            m_Model.StepValue(index, pos.y() < arrows.top() + arrows.height() / 2 ? 1 : -1);
            // A press returns false so the view still makes the cell current; a double-click is
            // consumed so the view takes no further action on it.
            return event->type() == QEvent::MouseButtonDblClick;
        }
        return false;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Space or Select with no modifiers toggles a check cell as a click on its box does.
        if (type == GridCellType::Check && key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)) {
            const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
