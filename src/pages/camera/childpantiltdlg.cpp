/*
 * Edits a camera's pan/tilt settings through six combo lists, each bound to one stored setting by
 * CSettingsBinder, so LoadPtz and SavePtz move all six at once. OnInitDialog fills the lists, each
 * led by an empty entry: models from the PTZ section of Pantilt.dat, sorted, and fixed choices for
 * port, baud, parity, ID and communication type. LoadPtz needs the lists filled first, since a
 * stored value only shows when an entry matches it exactly. Choosing a model presets the
 * connection lists from that model's section and the ID from the selected camera; choosing RS485
 * disables the port list.
 */
#include "pages/camera/childpantiltdlg.h"

#include "ui_childpantiltdlg.h"

#include "app/configapp.h"
#include "platform/profilereader.h"
#include "store/settingcatalogue.h"

#include <algorithm>

namespace {

const char kRS485[] = "RS485";
constexpr int kMaxModels = 1000;

// Selects the entry that equals text exactly; false, leaving the choice, when there is none.
bool SelectExact(QComboBox* list, const QString& text)
{
    // Exact and case-sensitive: a stored "com1" does not select "COM1".
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    return true;
}

// The entry that equals the stored text, else the empty first entry.
SettingAdapter ExactEntryOrEmpty(QComboBox* list)
{
    // The setter shows the stored text, falling back to the empty first entry when no entry
    // matches, so a later save writes an empty value; the getter reads back whichever entry is
    // current.
    return {[list](const QString& text) {
                if (!SelectExact(list, text))
                    list->setCurrentIndex(0);
            },
            [list] { return list->currentText(); }};
}

} // namespace

CChildPantiltDlg::CChildPantiltDlg()
    : ui(std::make_unique<Ui::CChildPantiltDlg>())
{
    // setupUi must run first, since the adapters capture the list pointers it creates.
    ui->setupUi(this);
    // In the order they are read and written.
    m_Binder.Bind(Setting::PtzDevice, ExactEntryOrEmpty(ui->deviceList))
        .Bind(Setting::PtzId, ExactEntryOrEmpty(ui->idList))
        .Bind(Setting::PtzPort, ExactEntryOrEmpty(ui->portList))
        .Bind(Setting::PtzBaudRate, ExactEntryOrEmpty(ui->baudList))
        .Bind(Setting::PtzParity, ExactEntryOrEmpty(ui->parityList))
        .Bind(Setting::PtzCommType, ExactEntryOrEmpty(ui->commList));
    // activated fires on the operator's choices only, not on the setCurrentIndex calls made while
    // loading, so a load does not preset the connection from the model.
    connect(ui->deviceList, &QComboBox::activated, this, &CChildPantiltDlg::OnDeviceChosen);
    connect(ui->commList, &QComboBox::activated, this, &CChildPantiltDlg::OnCommChosen);
}

CChildPantiltDlg::~CChildPantiltDlg() = default;

bool CChildPantiltDlg::OnInitDialog()
{
    CChildDialog::OnInitDialog();
    FillLists();
    return true;
}

QString CChildPantiltDlg::PantiltFile() const
{
    // The file name is appended to m_strBaseDir with no separator added.
    return GetConfigApp().m_strBaseDir + QStringLiteral("Pantilt.dat");
}

void CChildPantiltDlg::FillLists()
{
    const QString file = PantiltFile();
    const QString section = QStringLiteral("PTZ");
    // A missing Count key reads as "0", which leaves only the empty entry in the model list.
    const int count = LeadingNumber(CProfileReader::GetString(file, section, QStringLiteral("Count"), QStringLiteral("0")));

    // One entry per number 1 to Count, an empty one where the file lacks the
    // key, so that the list matches the file's numbering. A Count beyond any
    // list a person could use is read as that limit.
    const int numbered = std::min(count, kMaxModels);
    QStringList models;
    for (int k = 1; k <= numbered; ++k)
        models << CProfileReader::GetString(file, section, QStringLiteral("Ptz%1").arg(k));
    // Sorted ignoring case; stable_sort keeps names that differ only in case in file order, and
    // empty names gather at the top.
    std::stable_sort(models.begin(), models.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    ui->deviceList->clear();
    // Index 0 is the empty entry in every list; ExactEntryOrEmpty, ResetPtz and OnDeviceChosen
    // fall back to it.
    ui->deviceList->addItem(QString());
    ui->deviceList->addItems(models);

    auto fill = [](QComboBox* list, const QStringList& choices) {
        list->clear();
        list->addItem(QString());
        list->addItems(choices);
    };
    fill(ui->portList, {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")});
    fill(ui->baudList, {QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19240")});
    fill(ui->parityList, {QStringLiteral("NONE"), QStringLiteral("EVEN"), QStringLiteral("ODD")});
    QStringList ids;
    // IDs 0 to 255, so the ID list holds 257 entries with the empty one.
    for (int id = 0; id <= 255; ++id)
        ids << QString::number(id);
    fill(ui->idList, ids);
    fill(ui->commList, {QString::fromLatin1(kRS485), QStringLiteral("RS232")});
}

void CChildPantiltDlg::LoadPtz(int camera)
{
    m_Binder.Load(camera);
    // The port list's state follows the loaded communication type here because loading does not
    // emit activated.
    ui->portList->setEnabled(ui->commList->currentText() != QLatin1String(kRS485));
}

void CChildPantiltDlg::SavePtz(int camera) const
{
    m_Binder.Store(camera);
}

void CChildPantiltDlg::ResetPtz()
{
    // The count check lets ResetPtz run before the lists are filled.
    for (QComboBox* list : {ui->deviceList, ui->portList, ui->baudList, ui->parityList, ui->idList, ui->commList})
        if (list->count() > 0)
            list->setCurrentIndex(0);
}

void CChildPantiltDlg::OnCameraSelected(int camera)
{
    m_nCamera = camera;
    // The camera is also published to the app as the current one.
    GetConfigApp().m_nCurCamera = camera;
}

void CChildPantiltDlg::OnDeviceChosen()
{
    const QString model = ui->deviceList->currentText();
    // An empty model sets the five connection lists back to their empty entries.
    if (model.isEmpty()) {
        for (QComboBox* list : {ui->baudList, ui->parityList, ui->portList, ui->commList, ui->idList})
            list->setCurrentIndex(0);
        return;
    }
    const QString file = PantiltFile();
    // Each value comes from the model's own section, with RS485, 9600, NONE and port 1 when a key
    // is missing; a value with no matching entry leaves that list as it was.
    SelectExact(ui->commList, CProfileReader::GetString(file, model, QStringLiteral("KindOfComm"), QString::fromLatin1(kRS485)));
    SelectExact(ui->baudList, CProfileReader::GetString(file, model, QStringLiteral("Baud"), QStringLiteral("9600")));
    SelectExact(ui->parityList, CProfileReader::GetString(file, model, QStringLiteral("Parity"), QStringLiteral("NONE")));
    // The port number gets the COM prefix, so ComPort 2 selects COM2.
    SelectExact(ui->portList, QStringLiteral("COM") + CProfileReader::GetString(file, model, QStringLiteral("ComPort"), QStringLiteral("1")));
    // The ID is the selected camera's number as text: camera 3 picks "3"; a camera above 255 finds
    // no entry and leaves the ID unchanged.
    SelectExact(ui->idList, QString::number(m_nCamera));
}

void CChildPantiltDlg::OnCommChosen()
{
    ui->portList->setEnabled(ui->commList->currentText() != QLatin1String(kRS485));
}
