/*
 * Runs the configuration dialog once, either directly or through a remote session, and then tears
 * everything down. Setters called before ResumeThread fill the shared CConfigApp with the config
 * type and folders, the version, and hardware info with its frame budget; the connect bytes are
 * kept here. ResumeThread queues Run, and Run calls InitInstance and then ExitInstance. For type
 * 1, InitInstance opens the databases and runs the dialog. Otherwise it makes a session, connects,
 * reads startup data, opens the databases and runs the dialog. ExitInstance deletes the session,
 * and Run emits finished and schedules this object's deletion.
 */
#include "entry/configthread.h"

#include "app/configapp.h"
#include "app/requestbatch.h"
#include "entry/pagetable.h"
#include "entry/remotesession.h"
#include "platform/gui/prompter.h"
#include "setupwnd/dlgconfigmain.h"

#include <QMetaObject>
#include <QWidget>
#include <cstring>

namespace {

CConfigThread::SessionFactory& sessionFactory()
{
    // A function-local static, so a factory set once is used by every later InitInstance; an empty
    // factory means a default CRemoteSession.
    static CConfigThread::SessionFactory factory;
    return factory;
}

// Start-up failures are the few messages the library holds itself; a reason
// known for the failure follows the text.
void startupMessage(const char* text, const QString& reason = QString())
{
    QString message = QString::fromLatin1(text);
    if (!reason.isEmpty())
        message += QStringLiteral("\n\n") + reason;
    GetConfigApp().Prompter().MessageBox(nullptr, message, QStringLiteral("Config"), QMessageBox::Ok,
                                         QMessageBox::Warning);
}

struct BudgetRow
{
    std::initializer_list<uint32_t> models;
    uint32_t thirtyFamily;
    uint32_t twentyFiveFamily;
};

// A model found in no row leaves frameBudget as it came in the caller's info.
const BudgetRow kFrameBudgets[] = {
    {{0x10412, 0x10812, 0x11204, 0x11208, 0x11216, 0x11612, 0x21612, 0x31612}, 120, 100},
    {{0x10824, 0x11624, 0x21624}, 240, 200},
    {{0x11648, 0x12472, 0x13296, 0x21648}, 480, 400},
    {{0x13004}, 30, 25},
};

} // namespace

CConfigThread::CConfigThread() = default;
CConfigThread::~CConfigThread() = default;

CConfigThread* CConfigThread::CreateObject()
{
    return new CConfigThread;
}

void CConfigThread::SetSessionFactory(SessionFactory factory)
{
    sessionFactory() = std::move(factory);
}

void CConfigThread::SetConnectInfo(const _CONNECTINFO* info)
{
    // A null info keeps the previous connect bytes.
    if (info)
        std::memcpy(m_ConnectInfo.bytes, info->bytes, sizeof m_ConnectInfo.bytes);
}

int CConfigThread::SetConfigType(int type, const QString& text)
{
    CConfigApp& app = GetConfigApp();
    app.m_nConfigType = type;
    // An empty text records only the type; the folders and language file stay as they were.
    if (text.isEmpty())
        return 0;
    if (type == 2) {
        // Type 2 treats text as a language suffix under the base folder already held in the app.
        app.m_strLangFile = app.m_strBaseDir + QStringLiteral("language.%1").arg(text);
    } else {
        // The folder must end with a separator; none is added.
        app.m_strBaseDir = text;
        // Other types treat text as the base folder and pick the language file from the LANGUAGE
        // registry value.
        app.m_strLangFile = text + QStringLiteral("language.") + app.GetRegValue(QStringLiteral("LANGUAGE"));
    }
    return 0;
}

void CConfigThread::SetVersionInfo(const QString& version)
{
    GetConfigApp().m_strVersion = version;
}

void CConfigThread::SetCaptureBDInfo(const tagHwInfo* info)
{
    if (!info)
        return;
    tagHwInfo& hw = GetConfigApp().m_HwInfo;
    hw = *info;
    // With videoStandard 2 the first budget column is used, otherwise the second; the first
    // matching model ends the search.
    const bool thirty = hw.videoStandard == 2;
    for (const BudgetRow& row : kFrameBudgets) {
        for (uint32_t model : row.models) {
            if (model == hw.boardModel) {
                hw.frameBudget = thirty ? row.thirtyFamily : row.twentyFiveFamily;
                return;
            }
        }
    }
}

void CConfigThread::ShowConfigDlg()
{
    if (m_pMainDlg)
        m_pMainDlg->show();
}

void CConfigThread::ResumeThread()
{
    // Queued, so Run starts from the event loop after this call returns rather than inside it.
    QMetaObject::invokeMethod(this, &CConfigThread::Run, Qt::QueuedConnection);
}

void CConfigThread::Run()
{
    InitInstance();
    ExitInstance();
    emit finished();
    // ExitInstance runs whatever InitInstance returned, so the session is deleted on every path.
    deleteLater();
}

bool CConfigThread::OpenDatabases()
{
    CConfigApp& app = GetConfigApp();
    // Remote: the copies fetched into the session's own folder.
    const QString folder = app.FilesDir();
    if (folder.isEmpty())
        return false;
    // Both databases are opened before testing, so one failure does not skip the other; if either
    // fails, both are closed.
    const bool config = app.m_ConfigDB.OpenConfigDB(folder);
    const bool users = app.m_UserDB.OpenUserDB(folder);
    if (config && users)
        return true;
    CloseDatabases();
    return false;
}

void CConfigThread::CloseDatabases()
{
    CConfigApp& app = GetConfigApp();
    app.m_ConfigDB.CloseConfigDB();
    app.m_UserDB.CloseUserDB();
}

void CConfigThread::RunDialog(QWidget* parent)
{
    CConfigApp& app = GetConfigApp();
    auto* dialog = new CDlgConfigMain(parent, DefaultPageFactories());
    app.m_pConfigDlg = dialog;
    // Only type 1 makes the dialog reachable through ShowConfigDlg.
    if (app.m_nConfigType == 1)
        m_pMainDlg = dialog;
    if (app.m_pSession)
        app.m_pSession->SetConfigDlg(dialog);
    dialog->exec();
    if (app.m_pSession)
        app.m_pSession->SetConfigDlg(nullptr);
    // The databases close after the dialog ends and before it is deleted.
    CloseDatabases();
    app.m_pConfigDlg = nullptr;
    m_pMainDlg = nullptr;
    delete dialog;
}

bool CConfigThread::InitInstance()
{
    CConfigApp& app = GetConfigApp();
    if (!pDvrWnd) {
        startupMessage("pDvrWnd==NULL");
        return false;
    }
    app.m_pDvrWnd = pDvrWnd;
    app.LoadSkin();

    if (app.m_nConfigType == 1) {
        // Without its databases the dialog would report applies that store nothing.
        if (!OpenDatabases()) {
            startupMessage("Failed to data loading.");
            return true;
        }
        RunDialog(nullptr);
        return true;
    }

    const SessionFactory& factory = sessionFactory();
    std::unique_ptr<CRemoteSession> session = factory ? factory() : std::make_unique<CRemoteSession>();
    if (!session) {
        startupMessage("Failed to Connect.");
        return true;
    }
    // Ownership passes to app.m_pSession, which ExitInstance deletes, so no early return below
    // needs to free it.
    CRemoteSession* remote = session.release();
    app.m_pSession = remote;
    // A failed Connect returns without a message from here.
    if (!remote->Connect(m_ConnectInfo))
        return true;
    const CRemoteSession::Startup startup = [&] {
        // The request batch lives only while ReqStartup runs inside the lambda.
        CRequestBatch opening(QStringLiteral("Reading the recorder's settings"));
        return remote->ReqStartup(&app.m_HwInfo);
    }();
    switch (startup) {
    case CRemoteSession::Startup::Ok:
        break;
    case CRemoteSession::Startup::NoBoardInfo:
        // Uses the session's own error text, falling back to the last request error.
        startupMessage("Failed to load capture board information.",
                       remote->LastError().isEmpty() ? remote->LastRequestError() : remote->LastError());
        remote->Disconnect();
        return true;
    case CRemoteSession::Startup::NoFile:
        startupMessage("Failed to data loading.", remote->LastRequestError());
        remote->Disconnect();
        return true;
    }
    if (!OpenDatabases()) {
        startupMessage("Failed to data loading.");
        remote->Disconnect();
        return true;
    }
    RunDialog(pDvrWnd);
    remote->Disconnect();
    return true;
}

int CConfigThread::ExitInstance()
{
    CConfigApp& app = GetConfigApp();
    delete app.m_pSession;
    app.m_pSession = nullptr;
    return 0;
}
