#pragma once

#include "store/settingsimport.h"

#include <QString>
#include <QStringList>

class CDlgConfigMain;
class QWidget;

// Copying a configuration between recorders: "Export settings…" writes what
// this recorder has applied to a file; "Import settings…" reads such a file,
// shows what it would change and what it leaves out, and stages it, so that
// the operator applies it as any other change, locally or remotely.
class CConfigTransfer
{
public:
    // The suffix an exported file gets when the name given has none.
    static constexpr const char* kSuffix = "dvrsettings";

    // parent: where the boxes and the file dialog belong (the system page).
    CConfigTransfer(CDlgConfigMain& dialog, QWidget* parent);

    // Asks for a file and writes the applied configuration to it; with changes
    // staged, first asks whether to apply them (export only when that
    // succeeded), to export what is applied, or to do neither. True when written.
    bool Export();
    // Asks for a file and stages it once the operator has seen what it
    // changes. A file refused, or a preview turned down, stages nothing.
    // True when something was staged.
    bool Import();

    // The preview's summary: what is left out and which users will have no
    // password, one line each, in the operator's language.
    static QStringList Summary(const CSettingsImport::Outcome& outcome);
    // Why a file was refused, in the operator's language.
    static QString RefusalText(const CSettingsArchive::Failure& failure);

private:
    void Tell(const QString& text, bool warning) const;

    CDlgConfigMain& m_Dialog;
    QWidget* m_pParent;
};
