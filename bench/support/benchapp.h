#pragma once

#include "app/configapp.h"

#include <QFile>
#include <QSettings>
#include <QString>

// The application set up on a scratch recorder folder (dir ends with '/'):
// the shipped language file copied in and a registry of its own, so a
// benchmark neither reads nor writes the machine's.
inline CConfigApp& UseBenchFolder(const QString& dir)
{
    QFile::copy(QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng"), dir + "language.eng");
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir + "registry");
    CConfigApp& app = GetConfigApp();
    app.InitInstance();
    app.m_strBaseDir = dir;
    app.m_strLangFile = dir + "language.eng";
    return app;
}
