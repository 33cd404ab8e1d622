/*
 * Keeps the sound file a page will play and copy, beside the recorder's own file in the Wave
 * folder. Init and Revert point the wave path back at the recorder's file. Load replaces it with a
 * chosen file once that passes the WAVE check, and Play hands it to the shared sound player.
 * CopyToRecorder writes it over the recorder's file and then points at that.
 */
#include "app/alarmsound.h"

#include "app/configapp.h"
#include "platform/gui/prompter.h"
#include "platform/gui/soundplayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

CAlarmSound::CAlarmSound(QString fileName) : m_strFileName(std::move(fileName)) {}

QString CAlarmSound::WaveFolder()
{
    return GetConfigApp().m_strBaseDir + QStringLiteral("Wave");
}

QString CAlarmSound::TargetPath() const
{
    return WaveFolder() + u'/' + m_strFileName;
}

void CAlarmSound::Init()
{
    QDir().mkpath(WaveFolder());
    Revert();
}

void CAlarmSound::Revert()
{
    QFile target(TargetPath());
    // Opening the file only tests that it can be read; the handle closes when the function ends.
    m_strWavePath = target.open(QIODevice::ReadOnly) ? TargetPath() : QString();
}

bool CAlarmSound::HasNewSoundFile() const
{
    // The recorder's own file does not count as new, so after a copy or a revert this is false.
    return !m_strWavePath.isEmpty() && m_strWavePath != TargetPath();
}

const char* CAlarmSound::RefusalKey(CWaveFile::Status status)
{
    switch (status) {
    case CWaveFile::Ok:
        break;
    case CWaveFile::Unreadable:
        return "V020001";
    case CWaveFile::NotWave:
        return "V020002";
    case CWaveFile::NotPcm:
        return "V020003";
    case CWaveFile::Damaged:
        return "V020004";
    }
    return nullptr;
}

bool CAlarmSound::Load(QWidget* parent, const QString& caption)
{
    CConfigApp& app = GetConfigApp();
    // The dialog opens where the current wave path lies, else in the Wave folder.
    const QString folder = m_strWavePath.isEmpty() ? WaveFolder() : QFileInfo(m_strWavePath).absolutePath();
    const QString path = app.Prompter().OpenFileName(parent, caption, folder, QStringLiteral("Wave File(*.wav)"));
    if (path.isEmpty())
        return false;
    const CWaveFile::Status status = CWaveFile::Check(path);
    if (status != CWaveFile::Ok) {
        app.Prompter().MessageBox(parent, GetLangText(RefusalKey(status)), GetLangText("A010019"), QMessageBox::Ok,
                                  QMessageBox::Warning);
        return false;
    }
    m_strWavePath = path;
    return true;
}

bool CAlarmSound::Play()
{
    if (m_strWavePath.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool playing = GetConfigApp().SoundPlayer().PlayAsync(m_strWavePath);
    QApplication::restoreOverrideCursor();
    return playing;
}

bool CAlarmSound::CopyToRecorder()
{
    if (m_strWavePath.isEmpty())
        return false;
    QDir().mkpath(WaveFolder());
    const QString target = TargetPath();
    // The source is already the recorder's file, so there is nothing to copy; the Wave folder has
    // been made by this point.
    if (m_strWavePath == target)
        return false;
    QFile source(m_strWavePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    char piece[4096];
    for (;;) {
        const qint64 got = source.read(piece, sizeof piece);
        // A read error discards the partial copy, so the commit below fails and the recorder's
        // file stays as it was.
        if (got < 0) {
            copy.cancelWriting();
            break;
        }
        if (got == 0 || copy.write(piece, got) != got)
            break;
    }
    if (!copy.commit())
        return false;
    m_strWavePath = target;
    return true;
}
