#include "platform/gui/soundplayer.h"

#include "platform/wavefile.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

ISoundPlayer::~ISoundPlayer() = default;

CQtSoundPlayer::CQtSoundPlayer() = default;
CQtSoundPlayer::~CQtSoundPlayer()
{
    Stop();
}

bool CQtSoundPlayer::PlayAsync(const QString& path)
{
    Stop();
    if (CWaveFile::Check(path) != CWaveFile::Ok || QMediaDevices::defaultAudioOutput().isNull())
        return false;
    // A new effect each time: Qt keeps a loaded sound for as long as an
    // effect refers to it, and the file may have been replaced since.
    m_pEffect = new QSoundEffect(QCoreApplication::instance());
    m_pEffect->setSource(QUrl::fromLocalFile(path));
    m_pEffect->play();
    return true;
}

void CQtSoundPlayer::Stop()
{
    delete m_pEffect.data();
}
