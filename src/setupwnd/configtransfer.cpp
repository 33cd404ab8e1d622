#include "setupwnd/configtransfer.h"

#include "app/configapp.h"
#include "app/recorderlink.h"
#include "app/requestbatch.h"
#include "app/specialdaylink.h"
#include "platform/gui/prompter.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/pendingchangesdlg.h"
#include "setupwnd/setuppage.h"
#include "store/scheduletable.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <optional>

namespace {

QString Text(const char* key, const QString& arg)
{
    return GetConfigApp().FormatLangText(QString::fromLatin1(key), "s", {arg});
}

// "17" or "17–32", numbered from 1 as the pages number them.
QString Range(int first, int last)
{
    return first == last ? QString::number(first + 1) : QStringLiteral("%1\u2013%2").arg(first + 1).arg(last + 1);
}

QString SettingNames(const QStringList& codes)
{
    QStringList names;
    for (const QString& code : codes) {
        const SettingRow* row = FindSettingRow(code.toStdString());
        names << (row ? QStringLiteral("%1 (%2)").arg(QString::fromLatin1(row->name), code) : code);
    }
    return names.join(QStringLiteral(", "));
}

// A file name made of the site's name and today's date, without characters
// a file system or a shell would read otherwise.
QString SuggestedName()
{
    QString site = ReadSetting(GetConfigApp().m_ConfigDB, Setting::SiteName, 0).trimmed();
    site.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
    site.remove(QRegularExpression(QStringLiteral("^[._-]+")));
    if (site.isEmpty())
        site = QStringLiteral("recorder");
    return QStringLiteral("%1-%2.%3").arg(site.left(40), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                                          QLatin1String(CConfigTransfer::kSuffix));
}

// In remote mode, the road to the recorder's special days, with its list
// fetched again: an apply of this run may have changed it. Null in local
// mode. False, with why, when the list could not be fetched: the days of an
// older copy would pass for the recorder's.
bool FreshSpecialDayList(std::unique_ptr<CSpecialDayLink>& link, QString* why)
{
    CConfigApp& app = GetConfigApp();
    link.reset();
    if (!app.m_pSession)
        return true;
    link = std::make_unique<CSpecialDayLink>(*app.m_pSession);
    if (link->Fetch(QLatin1String(CSpecialDayStore::kListFile)))
        return true;
    *why = QStringLiteral("the recorder's list of special days could not be read: %1").arg(app.m_pSession->LastRequestError());
    return false;
}

} // namespace

CConfigTransfer::CConfigTransfer(CDlgConfigMain& dialog, QWidget* parent) : m_Dialog(dialog), m_pParent(parent) {}

void CConfigTransfer::Tell(const QString& text, bool warning) const
{
    GetConfigApp().Prompter().MessageBox(m_pParent, text, GetLangText("A010019"), QMessageBox::Ok,
                                         warning ? QMessageBox::Warning : QMessageBox::Information);
}

bool CConfigTransfer::Export()
{
    CConfigApp& app = GetConfigApp();
    // The file holds what is applied; staged changes would be missing from it unsaid.
    if (const int staged = int(m_Dialog.PendingChanges(true).size()); staged > 0) {
        const QString question =
            (staged == 1 ? QStringLiteral("1 change is not applied yet and is not in the file")
                         : QStringLiteral("%1 changes are not applied yet and are not in the file").arg(staged))
            + QStringLiteral(": apply first, or export what is applied?\n\nApply: apply, then export.\n"
                             "Ignore: export what is applied.");
        const auto answer = app.Prompter().MessageBox(m_pParent, question, GetLangText("A010019"),
                                                      QMessageBox::Apply | QMessageBox::Ignore | QMessageBox::Cancel,
                                                      QMessageBox::Question);
        if (answer == QMessageBox::Apply) {
            if (!m_Dialog.OnApply())
                return false;
        } else if (answer != QMessageBox::Ignore) {
            return false;
        }
    }
    // What is unique to a recorder would make every recorder the file is
    // imported on take this one's name and ports: left out unless wanted.
    const auto unique = app.Prompter().MessageBox(m_pParent, GetLangText("X010030"), GetLangText("A010019"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Question);
    if (unique != QMessageBox::Yes && unique != QMessageBox::No)
        return false;
    QString path = app.Prompter().SaveFileName(m_pParent, GetLangText("X010002"),
                                               QDir::home().filePath(SuggestedName()), GetLangText("X010004"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + QLatin1String(kSuffix);

    // What is applied: the schedule file as it stands, and the stored plans of
    // a store of its own, so that nothing the pages have staged is read.
    CScheduleTable schedule;
    schedule.Read(CScheduleTable::PathIn(app.FilesDir()));
    // Remote mode reads the list and each day's plan from the recorder: one action to wait for or cancel.
    std::optional<CRequestBatch> reading;
    if (app.m_pSession)
        reading.emplace(QStringLiteral("Reading the recorder's special days"));
    std::unique_ptr<CSpecialDayLink> link;
    QString why;
    if (!FreshSpecialDayList(link, &why)) {
        Tell(Text("X010006", why), true);
        return false;
    }
    CSpecialDayStore days(CSpecialDayStore::FolderIn(app.FilesDir()), link.get());

    // A user deleted and not yet applied is gone only inside the dialog's open
    // transaction; a connection of its own reads the users as applied.
    CUserDatabase users;
    CSettingsArchive::Contents contents;
    if (!users.OpenUserDB(app.FilesDir())) {
        Tell(Text("X010006", users.LastError()), true);
        return false;
    }
    const bool collected = CSettingsArchive::Collect(app.m_ConfigDB, users, schedule, CSettingsArchive::StoredSpecialDays(days),
                                                     RecorderCounts::Of(app.m_HwInfo), contents, &why);
    // A file without the days whose plans were not read would pass for whole.
    if (reading && reading->Cancelled()) {
        Tell(Text("X010006", QStringLiteral("cancelled")), true);
        return false;
    }
    reading.reset();
    if (collected && unique == QMessageBox::Yes)
        CSettingsArchive::LeaveOutUnique(contents);
    if (!collected || !CSettingsArchive::Write(path, contents, &why)) {
        Tell(Text("X010006", why), true);
        return false;
    }
    Tell(Text("X010005", QDir::toNativeSeparators(path)), false);
    return true;
}

bool CConfigTransfer::Import()
{
    CConfigApp& app = GetConfigApp();
    const QString path = app.Prompter().OpenFileName(m_pParent, GetLangText("X010003"), QDir::homePath(),
                                                     GetLangText("X010004"));
    if (path.isEmpty())
        return false;
    CSettingsArchive::Contents contents;
    CSettingsArchive::Failure failure;
    if (!CSettingsArchive::Read(path, contents, &failure)) {
        Tell(RefusalText(failure), true);
        return false;
    }

    // The preview compares with everything staged so far, the edits still
    // held by the pages included.
    m_Dialog.FlushPages();
    // The user page clears staged users when it first opens: open it before
    // users are staged.
    m_Dialog.OpenPage(CDlgConfigMain::PageUser);
    CSetupPage* schedulePage = m_Dialog.OpenPage(CDlgConfigMain::PageSchedule);
    CSetupPage* specialPage = m_Dialog.OpenPage(CDlgConfigMain::PageSpecialDay);
    CScheduleTable* schedule = schedulePage ? schedulePage->StagedSchedule() : nullptr;
    CSpecialDayStore* days = specialPage ? specialPage->StagedSpecialDays() : nullptr;
    if (!schedule || !days)
        return false;

    // The special-day page's store reads the recorder's list from the same folder.
    std::unique_ptr<CSpecialDayLink> link;
    QString why;
    if (!FreshSpecialDayList(link, &why)) {
        Tell(Text("X010009", why), true);
        return false;
    }
    const CSettingsImport import(std::move(contents), RecorderCounts::Of(app.m_HwInfo));
    CSettingsImport::Outcome outcome;
    if (!import.Preview(app.m_ConfigDB, app.m_UserDB, *schedule, *days, outcome, &why)) {
        Tell(Text("X010009", why), true);
        return false;
    }
    const QStringList summary = Summary(outcome);
    if (outcome.changes.empty() && summary.isEmpty()) {
        Tell(GetLangText("X010008"), false);
        return false;
    }
    if (!CPendingChangesDlg::ConfirmImport(m_pParent, outcome.changes, summary))
        return false;

    const bool staged = import.Stage(app.m_ConfigDB, app.m_UserDB, *schedule, *days, &why);
    // Even a failed stage may have staged special days.
    m_Dialog.ReloadPages();
    m_Dialog.UpdateChangeCount();
    if (!staged) {
        Tell(Text("X010009", why), true);
        return false;
    }
    Tell(GetLangText("X010007"), false);
    return true;
}

QString CConfigTransfer::RefusalText(const CSettingsArchive::Failure& failure)
{
    using Fault = CSettingsArchive::Fault;
    switch (failure.fault) {
    case Fault::None:
        return {};
    case Fault::Unreadable:
        return GetLangText("X010010");
    case Fault::TooLarge:
        return GetLangText("X010011");
    case Fault::NotJson:
    case Fault::WrongKind:
        return GetLangText("X010012");
    case Fault::NewerVersion:
        return GetLangText("X010013");
    case Fault::Malformed:
    case Fault::BadSetting:
    case Fault::BadSchedule:
    case Fault::BadSpecialDay:
    case Fault::BadUser:
    case Fault::Duplicate:
        break;
    }
    return Text("X010014", failure.where);
}

QStringList CConfigTransfer::Summary(const CSettingsImport::Outcome& outcome)
{
    using What = CSettingsImport::Skipped::What;
    QStringList lines;
    for (const CSettingsImport::Skipped& s : outcome.skipped) {
        switch (s.what) {
        case What::CameraSettings:
            lines << Text("X010020", Range(s.first, s.last));
            break;
        case What::SensorSettings:
            lines << Text("X010021", Range(s.first, s.last));
            break;
        case What::ControlSettings:
            lines << Text("X010022", Range(s.first, s.last));
            break;
        case What::ScheduleCameras:
            lines << Text("X010023", Range(s.first, s.last));
            break;
        case What::SpecialDayCameras:
            lines << Text("X010024", Range(s.first, s.last));
            break;
        case What::UnknownCodes:
            lines << Text("X010025", s.codes.join(QStringLiteral(", ")));
            break;
        case What::SecretCodes:
            lines << Text("X010026", SettingNames(s.codes));
            break;
        case What::ProtectedAccount:
            lines << Text("X010027", s.key);
            break;
        case What::UniqueCodes:
            lines << Text("X010029", SettingNames(s.codes));
            break;
        }
    }
    if (!outcome.withoutPassword.isEmpty())
        lines << Text("X010028", outcome.withoutPassword.join(QStringLiteral(", ")));
    return lines;
}
