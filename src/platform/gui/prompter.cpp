#include "platform/gui/prompter.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>

IPrompter::~IPrompter() = default;

QMessageBox::StandardButton CQtPrompter::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                                    QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString CQtPrompter::OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString CQtPrompter::SaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QColor CQtPrompter::GetColor(QWidget* parent, const QColor& initial, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

int CQtPrompter::ExecDialog(QDialog* dialog)
{
    return dialog->exec();
}
