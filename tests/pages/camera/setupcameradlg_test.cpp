/*
 * Tests CSetupCameraDlg: how it shows each camera's stored settings, writes them back through the
 * staged config database, sends live picture adjustments and preview placement to the host, and
 * paints preview frames. SetUp hooks the fake host so that adjustment records (commands 6 to 9)
 * and the placement rectangle (command 2) are copied out of lParam while the message is handled.
 * Tests preset values, call Open, pick a camera with ClickCamera and read back with Stored. Edits
 * are staged when another camera is chosen or SaveCameraData runs. TearDown destroys the page
 * before any session a test installed.
 */
#include "camerapagefixture.h"
#include "fakesession.h"
#include "scriptedprompter.h"

#include "setupwnd/childcamdispdlg.h"
#include "pages/camera/childlinkcontroldlg.h"
#include "pages/camera/childlinksensordlg.h"
#include "pages/camera/childpantiltdlg.h"
#include "pages/camera/childselcamera.h"
#include "pages/camera/setupcameradlg.h"
#include "setupwnd/livepreview.h"
#include "setupwnd/xskinbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using Msg = FakeHost::Message;

// What the host read from an adjustment record during the send.
struct Adjust
{
    // The WM_HOST_COMMAND wParam: 6 brightness, 7 contrast, 8 hue and 9 saturation, as the slider
    // test pairs them.
    uintptr_t command;
    // Board and channel count from 1: with four cameras per board, camera index 5 is board 2,
    // channel 2.
    int32_t board;
    int32_t channel;
    int32_t value;
    // The defaulted comparison lets a whole expected list be checked with EXPECT_EQ.
    bool operator==(const Adjust&) const = default;
};

// Lets gtest print a mismatching Adjust readably.
std::ostream& operator<<(std::ostream& os, const Adjust& a)
{
    return os << "{cmd " << a.command << ", board " << a.board << ", channel " << a.channel << ", value " << a.value
              << "}";
}

// Every camera setting the page writes, in catalogue order.
const char* const kPageCodes[] = {"800000", "800001", "800002", "800003", "000004", "000005", "000006",
                                  "000007", "000008", "000009", "000010", "000011", "000012", "000013",
                                  "000014", "000015", "000016", "000017", "000018"};

class SetupCameraDlgTest : public CameraPageFixture
{
protected:
    void SetUp() override
    {
        CameraPageFixture::SetUp();
        host.onMessage = [this](const Msg& m) {
            if (m.message != WM_HOST_COMMAND)
                return;
            // Commands 6 to 9 carry a tagAdjustInfo and command 2 a tagHostRect. Other messages
            // are only kept in the host's log.
            if (m.wParam >= 6 && m.wParam <= 9) {
                const auto* info = reinterpret_cast<const tagAdjustInfo*>(m.lParam);
                adjustments.push_back({m.wParam, info->board, info->channel, info->value});
            } else if (m.wParam == 2) {
                const auto* r = reinterpret_cast<const tagHostRect*>(m.lParam);
                // The host's right and bottom lie past the last pixel, while QRect's two-point
                // form is inclusive, hence the minus one: left 10 and right 110 give a width of
                // 100.
                placed = QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
            }
        };
    }

    void TearDown() override
    {
        page.reset();
        // A remote-mode test installs a FakeSession on the app. It is deleted here, after the page
        // that may use it, and deleting a null pointer does nothing.
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
        CameraPageFixture::TearDown();
    }

    CSetupCameraDlg& Open()
    {
        page = std::make_unique<CSetupCameraDlg>(nullptr);
        page->resize(790, 640);
        page->Create();
        page->show();
        // The log is cleared after opening, so each test sees only messages from its own steps.
        host.messages.clear();
        return *page;
    }

    template <typename T>
    T* Find(const char* name) const
    {
        // A missing widget fails the test with its name, but null is still returned to the caller.
        T* widget = page->findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    template <typename T>
    T* Panel() const
    {
        // Finds a panel by type alone, taking the first child of that class.
        return page->findChild<T*>();
    }
    QSlider* Slider(const char* name) const { return Find<QSlider>(name); }

    // The selector shows 16 cameras per group. A camera in another group is set directly, and one
    // in the shown group is clicked at button camera % 16, so camera 18 would be button 2 of group
    // 1.
    void ClickCamera(int camera)
    {
        auto* selector = Panel<CChildSelCamera>();
        if (camera / 16 != selector->Group())
            selector->SetCamera(camera);
        else
            QTest::mouseClick(selector->CameraButton(camera % 16), Qt::LeftButton);
    }

    // Reads the colour button's icon at its centre, where the chosen colour is drawn.
    QColor Swatch() const
    {
        const auto* button = Find<QPushButton>("colorButton");
        const QImage image = button->icon().pixmap(button->iconSize()).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    // Reads every code the page writes for one camera. kNone marks a code with no stored value.
    QMap<QString, QString> StoredCamera(int camera)
    {
        QMap<QString, QString> values;
        for (const char* code : kPageCodes)
            values[code] = Stored(code, camera);
        return values;
    }

    std::unique_ptr<CSetupCameraDlg> page;
    QList<Adjust> adjustments;
    QRect placed;
};

TEST_F(SetupCameraDlgTest, OpeningSetsCaptionsAndStartsOnCameraZero)
{
    // A leftover current camera is reset, so the page opens on camera 0.
    GetConfigApp().m_nCurCamera = 7;
    Open();
    EXPECT_EQ(page->Preview()->Camera(), 0);
    EXPECT_EQ(GetConfigApp().m_nCurCamera, 0);
    struct Caption { const char* widget; const char* key; } groups[] = {
        {"positionGroup", "H010001"}, {"pantiltGroup", "H010002"},   {"linkSensorGroup", "H010003"},
        {"linkControlGroup", "H010004"}, {"adjustGroup", "H010005"}, {"fullScreenGroup", "H010023"},
    };
    for (const Caption& c : groups)
        EXPECT_EQ(Find<QGroupBox>(c.widget)->title(), GetLangText(c.key)) << c.widget;
    const Caption texts[] = {
        {"brightnessLabel", "H010006"}, {"hueLabel", "H010007"},    {"contrastLabel", "H010008"},
        {"saturationLabel", "H010009"}, {"dwellLabel", "H010022"},
    };
    for (const Caption& c : texts)
        EXPECT_EQ(Find<QLabel>(c.widget)->text(), GetLangText(c.key)) << c.widget;
    EXPECT_EQ(Find<QCheckBox>("motionCheck")->text(), GetLangText("H010026"));
    EXPECT_EQ(Find<QCheckBox>("sensorCheck")->text(), GetLangText("H010027"));
    EXPECT_EQ(Find<QPushButton>("defaultButton")->text(), GetLangText("H010024"));
    EXPECT_EQ(Find<QPushButton>("defaultAllButton")->text(), GetLangText("H010025"));
    for (const char* name : {"brightnessSlider", "hueSlider", "contrastSlider", "saturationSlider"}) {
        EXPECT_EQ(Slider(name)->minimum(), 0) << name;
        EXPECT_EQ(Slider(name)->maximum(), 100) << name;
        EXPECT_EQ(Slider(name)->tickInterval(), 10) << name;
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(SetupCameraDlgTest, FontListHoldsTheFamiliesInAlphabeticalOrderWithArialChosen)
{
    Open();
    const QComboBox* fonts = Find<QComboBox>("fontList");
    QStringList entries;
    for (int i = 0; i < fonts->count(); ++i)
        entries << fonts->itemText(i);
    QStringList sorted = entries;
    // The order ignores case, so a lowercase family sorts among the uppercase ones.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(entries, sorted);
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family)) {
            EXPECT_TRUE(entries.contains(family)) << family.toStdString();
        }
    }
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Arial"));
    EXPECT_EQ(entries.count(QStringLiteral("Arial")), 1);
}

TEST_F(SetupCameraDlgTest, OpeningDropsStagedChanges)
{
    Stage("100001", 0, "720X480");
    Open();
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

TEST_F(SetupCameraDlgTest, BoardModelsChangeSaturationAndTheSensorPopup)
{
    // Each board model has its own saturation default: 0x10412 starts at 100, the others at 50,
    // and 0x51204 disables the sensor popup check.
    struct Case { uint32_t model; int saturation; bool sensorPopup; } cases[] = {
        {0, 50, true}, {0x10412, 100, true}, {0x51204, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        GetConfigApp().m_HwInfo.boardModel = c.model;
        // Values staged by the previous pass are dropped before the page opens again.
        GetConfigApp().m_ConfigDB.AppayCancel();
        Open();
        EXPECT_EQ(Slider("saturationSlider")->value(), c.saturation);
        EXPECT_EQ(Slider("brightnessSlider")->value(), 50);
        EXPECT_EQ(Find<QCheckBox>("sensorCheck")->isEnabled(), c.sensorPopup);
        // Untouched values are no change against the model's own default.
        page->SaveCameraData();
        EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
        // Moved away and back, the default given along makes the difference.
        Slider("saturationSlider")->setValue(50);
        page->SaveCameraData();
        // Setting 50 is a change only where the model's default is 100, so "50" is stored there
        // and nothing is stored elsewhere.
        EXPECT_EQ(Stored("800003", 0), c.saturation == 50 ? kNone : QStringLiteral("50"));
    }
}

TEST_F(SetupCameraDlgTest, UnavailableControlsLookUnavailable)
{
    GetConfigApp().m_HwInfo.boardModel = 0x51204;
    Open();
    QCheckBox* sensor = Find<QCheckBox>("sensorCheck");
    QCheckBox* motion = Find<QCheckBox>("motionCheck");
    ASSERT_FALSE(sensor->isEnabled());
    EXPECT_NE(sensor->palette().color(QPalette::Disabled, QPalette::WindowText),
              motion->palette().color(QPalette::Active, QPalette::WindowText));
    const QImage shot = sensor->grab().toImage();
    const QImage enabled = motion->grab().toImage();
    auto darkest = [](const QImage& image) {
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)  // the caption, right of the box
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    // The disabled sensor caption must be at least 40 grey levels lighter than the enabled motion
    // caption, comparing their darkest pixels.
    EXPECT_GT(darkest(shot), darkest(enabled) + 40);
}

TEST_F(SetupCameraDlgTest, NothingStoredShowsTheDefaults)
{
    Open();
    EXPECT_EQ(Find<QLineEdit>("titleEdit")->text(), QString());
    EXPECT_EQ(Swatch(), QColor(Qt::white));
    EXPECT_EQ(Find<QComboBox>("fontList")->currentText(), QStringLiteral("Arial"));
    for (const char* name : {"brightnessSlider", "hueSlider", "contrastSlider", "saturationSlider"})
        EXPECT_EQ(Slider(name)->value(), 50) << name;
    EXPECT_EQ(Panel<CChildLinkSensorDlg>()->GetMask(), 0u);
    EXPECT_EQ(Panel<CChildLinkSensorDlg>()->GetTimes(), std::make_pair(QString("0"), QString("1439")));
    EXPECT_EQ(Panel<CChildLinkControlDlg>()->GetMask(), 0u);
    EXPECT_FALSE(Find<QCheckBox>("motionCheck")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("sensorCheck")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("dwellEdit")->text(), QStringLiteral("3"));
    // Storing what was shown changes nothing.
    page->SaveCameraData();
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

TEST_F(SetupCameraDlgTest, LinkMasksStoredWithTheirHighestBitSetKeepTheirOtherBits)
{
    Preset("000007", 2, "-2147483643");  // "%d" of 0x80000005
    Preset("000008", 2, "-2147483639");  // 0x80000009
    Open();
    ClickCamera(2);
    // Only the low bits come back: 0x80000005 shows as mask 5, and 0x80000009 as 9.
    EXPECT_EQ(Panel<CChildLinkSensorDlg>()->GetMask(), 5u);
    EXPECT_EQ(Panel<CChildLinkControlDlg>()->GetMask(), 9u);
}

TEST_F(SetupCameraDlgTest, StoredValuesAreShownAndWrittenBackUnchanged)
{
    const QMap<QString, QString> stored = {
        {"800000", "10"},    {"800001", "20"},   {"800002", "30"},          {"800003", "40"},
        {"000004", "Gate"},  {"000005", "255"},  {"000006", "Not Installed Sans"},
        {"000007", "5"},     {"000008", "9"},    {"000015", "480"},         {"000016", "1080"},
        {"000017", "2"},     {"000018", "12"},
    };
    // Every value is preset for camera 2, not the camera opened on, so loading on a camera switch
    // is covered too.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        Preset(it.key().toLatin1(), 2, it.value());
    Open();
    ClickCamera(2);
    EXPECT_EQ(Slider("brightnessSlider")->value(), 10);
    EXPECT_EQ(Slider("hueSlider")->value(), 20);
    EXPECT_EQ(Slider("contrastSlider")->value(), 30);
    EXPECT_EQ(Slider("saturationSlider")->value(), 40);
    EXPECT_EQ(Find<QLineEdit>("titleEdit")->text(), QStringLiteral("Gate"));
    EXPECT_EQ(Swatch(), QColor(Qt::red));  // colours are 0x00BBGGRR
    // A font that is not installed is still shown by its stored name.
    EXPECT_EQ(Find<QComboBox>("fontList")->currentText(), QStringLiteral("Not Installed Sans"));
    EXPECT_EQ(Panel<CChildLinkSensorDlg>()->GetMask(), 5u);
    EXPECT_EQ(Panel<CChildLinkSensorDlg>()->GetTimes(), std::make_pair(QString("480"), QString("1080")));
    EXPECT_EQ(Panel<CChildLinkControlDlg>()->GetMask(), 9u);
    EXPECT_FALSE(Find<QCheckBox>("motionCheck")->isChecked());
    // A "2" in 000017 ticks the sensor popup, not motion.
    EXPECT_TRUE(Find<QCheckBox>("sensorCheck")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("dwellEdit")->text(), QStringLiteral("12"));

    page->SaveCameraData();
    // Writing back what was loaded stages nothing, so each stored value is read and rewritten
    // exactly.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_EQ(Stored(it.key().toLatin1(), 2), it.value()) << it.key().toStdString();
}

TEST_F(SetupCameraDlgTest, NumbersAreReadFromTheirLeadingDigits)
{
    // Anything after the leading number is ignored. Text without digits and a leading minus read
    // as 0. Values past 100, even past the integer range, stop at the slider's maximum.
    struct Case { const char* stored; int slider; } cases[] = {
        {"75", 75}, {"75abc", 75}, {"", 0}, {"abc", 0}, {"-5", 0}, {" 7", 7}, {"250", 100},  // blanks before the digits are skipped
        {"99999999999999999999", 100},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Preset("800000", 1, c.stored);
        ClickCamera(1);
        EXPECT_EQ(Slider("brightnessSlider")->value(), c.slider);
        // Switching back to camera 0 on each pass makes the next ClickCamera(1) reload the new
        // preset.
        ClickCamera(0);
    }
    // The colour reads 65280, which is green in 0x00BBGGRR, and the popup reads 1, motion only.
    Preset("000005", 1, "65280xyz");
    Preset("000017", 1, "1junk");
    ClickCamera(1);
    EXPECT_EQ(Swatch(), QColor(Qt::green));
    EXPECT_TRUE(Find<QCheckBox>("motionCheck")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("sensorCheck")->isChecked());
}

TEST_F(SetupCameraDlgTest, ChoosingACameraStoresTheShownOneFirstThenLoadsTheNew)
{
    Preset("800000", 2, "80");
    Preset("000004", 2, "Yard");
    Open();
    ClickCamera(0);
    Slider("hueSlider")->setValue(33);
    Find<QLineEdit>("titleEdit")->setText("Entrance");
    Find<QCheckBox>("motionCheck")->setChecked(true);
    Find<QLineEdit>("dwellEdit")->setText("7");
    QTest::mouseClick(Panel<CChildLinkSensorDlg>()->Button(1), Qt::LeftButton);
    QTest::mouseClick(Panel<CChildLinkControlDlg>()->Button(3), Qt::LeftButton);
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);  // nothing until another camera is chosen

    host.messages.clear();
    // Choosing camera 2 first stores camera 0 from its controls, then loads camera 2 and tells the
    // host once.
    ClickCamera(2);
    const QMap<QString, QString> camera0 = StoredCamera(0);
    EXPECT_EQ(camera0["800001"], "33");
    EXPECT_EQ(camera0["000004"], "Entrance");
    // The ticked motion popup is stored as 1, and the dwell text as typed.
    EXPECT_EQ(camera0["000017"], "1");
    EXPECT_EQ(camera0["000018"], "7");
    // Sensor link button 1 sets bit 1 and control link button 3 sets bit 3, stored as 2 and 8.
    EXPECT_EQ(camera0["000007"], "2");
    EXPECT_EQ(camera0["000008"], "8");
    EXPECT_EQ(camera0["800000"], kNone);  // unchanged values are no change

    EXPECT_EQ(page->Preview()->Camera(), 2);
    EXPECT_EQ(GetConfigApp().m_nCurCamera, 2);
    EXPECT_EQ(Slider("brightnessSlider")->value(), 80);
    EXPECT_EQ(Slider("hueSlider")->value(), 50);
    EXPECT_EQ(Find<QLineEdit>("titleEdit")->text(), QStringLiteral("Yard"));
    EXPECT_FALSE(Find<QCheckBox>("motionCheck")->isChecked());
    EXPECT_EQ(Panel<CChildLinkSensorDlg>()->GetMask(), 0u);
    EXPECT_EQ(Panel<CChildPantiltDlg>()->Camera(), 2);
    // Exactly one host message: command 1 with the new camera as lParam.
    EXPECT_EQ(host.messages, (QList<Msg>{{WM_HOST_COMMAND, 1, 2}}));

    // Camera 2's own edits survive a round trip through camera 0.
    Find<QLineEdit>("titleEdit")->setText("Yard east");
    ClickCamera(0);
    EXPECT_EQ(Find<QLineEdit>("titleEdit")->text(), QStringLiteral("Entrance"));
    ClickCamera(2);
    EXPECT_EQ(Find<QLineEdit>("titleEdit")->text(), QStringLiteral("Yard east"));
}

TEST_F(SetupCameraDlgTest, RemoteModeAsksTheRecorderForTheCameraInsteadOfTheHost)
{
    // Config type 0 is the remote mode here, where the camera choice goes to the session.
    GetConfigApp().m_nConfigType = 0;
    auto* session = new FakeSession;
    GetConfigApp().m_pSession = session;
    // A pan/tilt file listing one device, so the device list has an entry to choose.
    WriteFile("Pantilt.dat", "[PTZ]\nCount=1\nPtz1=Dome\n");
    Open();
    ClickCamera(5);
    // The session receives a text command carrying the camera index.
    EXPECT_EQ(session->Matching("SetCamMask"), QStringList{"SetCamMask 5"});
    // Nothing about the camera choice goes to the host in this mode.
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 1).isEmpty());

    // The pan/tilt panel knows the camera in this mode too.
    auto* device = Find<QComboBox>("deviceList");
    QTest::keyClick(device, Qt::Key_Down);
    EXPECT_EQ(device->currentText(), QStringLiteral("Dome"));
    EXPECT_EQ(Find<QComboBox>("idList")->currentText(), QStringLiteral("5"));
}

TEST_F(SetupCameraDlgTest, SlidersAdjustTheLivePictureOfTheCamerasBoardAndChannel)
{
    struct Case { const char* slider; uintptr_t command; } cases[] = {
        {"brightnessSlider", 6}, {"hueSlider", 8}, {"contrastSlider", 7}, {"saturationSlider", 9},
    };
    Open();
    ClickCamera(5);  // camera 6: second board of four, second channel
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        adjustments.clear();
        // Right steps from 50 to 51 and Page Up adds ten more to 61. Each move sends one
        // adjustment for camera 5's board and channel.
        QTest::keyClick(Slider(c.slider), Qt::Key_Right);
        QTest::keyClick(Slider(c.slider), Qt::Key_PageUp);
        EXPECT_EQ(adjustments, (QList<Adjust>{{c.command, 2, 2, 51}, {c.command, 2, 2, 61}}));
    }
    // Live adjustments stage nothing until another camera is chosen.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);

    ClickCamera(0);
    EXPECT_EQ(Stored("800000", 5), QStringLiteral("61"));
    adjustments.clear();
    QTest::keyClick(Slider("brightnessSlider"), Qt::Key_Left);
    // Camera 0 is board 1, channel 1.
    EXPECT_EQ(adjustments, (QList<Adjust>{{6, 1, 1, 49}}));
}

TEST_F(SetupCameraDlgTest, SlidersAdjustLiveOnlyLocallyWithBoardsWhileDefaultsAlsoDoRemotely)
{
    // Mode 1 without cameras per board sends nothing at all. Modes 0 and 2 send the four defaults,
    // but no slider moves.
    struct Case { int mode; uint32_t perBoard; int defaultsSent; } cases[] = {{1, 0, 0}, {0, 4, 4}, {2, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GetConfigApp().m_nConfigType = c.mode;
        GetConfigApp().m_HwInfo.camerasPerBoard = c.perBoard;
        Open();
        adjustments.clear();
        QTest::keyClick(Slider("brightnessSlider"), Qt::Key_Right);
        // The slider still moves; only the live message is withheld.
        EXPECT_EQ(Slider("brightnessSlider")->value(), 51);
        EXPECT_TRUE(adjustments.isEmpty());
        QTest::mouseClick(Find<QPushButton>("defaultButton"), Qt::LeftButton);
        EXPECT_EQ(adjustments.size(), c.defaultsSent);
    }
}

TEST_F(SetupCameraDlgTest, DefaultCameraResetsTheControlsLiveWithoutStoring)
{
    // A 000017 of 3 ticks the motion popup and 000018 holds a dwell of 9, both outside the
    // defaults.
    Preset("000017", 3, "3");
    Preset("000018", 3, "9");
    Preset("000004", 3, "Lobby");
    Preset("000005", 3, "255");
    Preset("800002", 3, "90");
    Preset("000007", 3, "7");
    Preset("000009", 3, "Dome");
    WriteFile("Pantilt.dat", "[PTZ]\nCount=1\nPtz1=Dome\n");
    Open();
    ClickCamera(3);
    adjustments.clear();
    QTest::mouseClick(Find<QPushButton>("defaultButton"), Qt::LeftButton);

    // One adjustment to 50 for each picture command, for camera 3 on board 1, channel 4.
    EXPECT_EQ(adjustments, (QList<Adjust>{{6, 1, 4, 50}, {7, 1, 4, 50}, {8, 1, 4, 50}, {9, 1, 4, 50}}));
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
    EXPECT_EQ(Find<QLineEdit>("titleEdit")->text(), QString());
    EXPECT_EQ(Swatch(), QColor(Qt::white));
    EXPECT_EQ(Slider("contrastSlider")->value(), 50);
    EXPECT_EQ(Panel<CChildLinkSensorDlg>()->GetMask(), 0u);
    EXPECT_EQ(Find<QComboBox>("deviceList")->currentText(), QString());
    // The full-screen popup is not part of the defaults.
    EXPECT_TRUE(Find<QCheckBox>("motionCheck")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("dwellEdit")->text(), QStringLiteral("9"));
}

TEST_F(SetupCameraDlgTest, DefaultAllCamerasWritesEveryCameraButKeepsItsFullScreenPopup)
{
    GetConfigApp().m_HwInfo.cameraCount = 4;
    for (int camera = 0; camera < 4; ++camera) {
        Preset("000004", camera, QStringLiteral("Cam title %1").arg(camera));
        Preset("000005", camera, "255");
        Preset("000006", camera, "Courier");
        for (const char* code : {"800000", "800001", "800002", "800003"})
            Preset(code, camera, "10");
        Preset("000007", camera, "3");
        Preset("000008", camera, "1");
        Preset("000015", camera, "60");
        Preset("000016", camera, "120");
        // 000013 is preset so the test sees it cleared to an empty value too.
        Preset("000013", camera, "4");
        Preset("000017", camera, QString::number(camera % 4));
        Preset("000018", camera, QString::number(10 + camera));
    }
    Open();
    ClickCamera(1);
    // An edit pending in the shown camera's controls, checked again at the end.
    Find<QCheckBox>("motionCheck")->setChecked(false);
    // Asked first, naming what it touches; No leaves every camera as it was.
    const QString question = "Set the picture, title, links and pan/tilt of all 4 cameras back to their defaults?";
    prompter->answers = {QMessageBox::No};
    QTest::mouseClick(Find<QPushButton>("defaultAllButton"), Qt::LeftButton);
    EXPECT_EQ(prompter->Texts(), QStringList{question});
    EXPECT_EQ(prompter->boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Find<QLineEdit>("titleEdit")->text(), "Cam title 1");
    for (int camera = 0; camera < 4; ++camera)
        EXPECT_EQ(Stored("800000", camera), "10") << camera;
    prompter->answers = {QMessageBox::Yes};
    QTest::mouseClick(Find<QPushButton>("defaultAllButton"), Qt::LeftButton);
    EXPECT_EQ(prompter->Texts(), (QStringList{question, question}));

    for (int camera = 0; camera < 4; ++camera) {
        SCOPED_TRACE(camera);
        const QMap<QString, QString> values = StoredCamera(camera);
        EXPECT_EQ(values["000004"], "");
        // 16777215 is 0x00FFFFFF, white, the default colour.
        EXPECT_EQ(values["000005"], "16777215");
        EXPECT_EQ(values["000006"], "Arial");
        for (const char* code : {"800000", "800001", "800002", "800003"})
            EXPECT_EQ(values[code], "50") << code;
        EXPECT_EQ(values["000007"], "0");
        EXPECT_EQ(values["000008"], "0");
        EXPECT_EQ(values["000015"], "0");
        EXPECT_EQ(values["000016"], "1439");
        EXPECT_EQ(values["000013"], "");
        EXPECT_EQ(values["000017"], QString::number(camera % 4));
        EXPECT_EQ(values["000018"], QString::number(10 + camera));
    }
    // The shown camera's popup edit is still pending in its controls.
    page->SaveCameraData();
    EXPECT_EQ(Stored("000017", 1), QStringLiteral("0"));
}

TEST_F(SetupCameraDlgTest, ColourButtonAsksThroughThePrompter)
{
    Open();
    // One answer is queued, so the second click finds none and counts as cancelled, which keeps
    // blue.
    prompter->colorAnswers.push_back(QColor(0, 0, 255));
    QTest::mouseClick(Find<QPushButton>("colorButton"), Qt::LeftButton);
    EXPECT_EQ(prompter->colorDialogs, 1);
    EXPECT_EQ(Swatch(), QColor(0, 0, 255));
    QTest::mouseClick(Find<QPushButton>("colorButton"), Qt::LeftButton);  // cancelled
    EXPECT_EQ(Swatch(), QColor(0, 0, 255));
    page->SaveCameraData();
    // Blue in 0x00BBGGRR is 0xFF0000, which is 16711680.
    EXPECT_EQ(Stored("000005", 0), QStringLiteral("16711680"));
}

TEST_F(SetupCameraDlgTest, LeavingThePageStoresThePanTiltChoice)
{
    WriteFile("Pantilt.dat", "[PTZ]\nCount=1\nPtz1=Dome\n");
    Open();
    ClickCamera(4);
    QTest::keyClick(Find<QComboBox>("deviceList"), Qt::Key_Down);
    Find<QLineEdit>("titleEdit")->setText("Not yet");
    // Leaving stores the pan/tilt device and its id, 4 for camera 4, but not the title.
    page->LeavePage();
    EXPECT_EQ(Stored("000009", 4), QStringLiteral("Dome"));
    EXPECT_EQ(Stored("000013", 4), QStringLiteral("4"));
    EXPECT_EQ(Stored("000004", 4), kNone);
    // StoreSettings(true) stores the rest of the shown camera.
    page->StoreSettings(true);
    EXPECT_EQ(Stored("000004", 4), QStringLiteral("Not yet"));
}

TEST_F(SetupCameraDlgTest, PlacePreviewTellsTheHostWhereThePictureIsOnScreen)
{
    Open();
    page->Preview()->Place();
    const auto* preview = Panel<CChildCamDispDlg>();
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 2).size(), 1);
    // The rectangle sent is in global screen coordinates.
    EXPECT_EQ(placed, QRect(preview->mapToGlobal(QPoint(0, 0)), preview->size()));
    // More than 300 pixels wide, so the preview was laid out and not left at a token size.
    EXPECT_GT(placed.width(), 300);

    // Without a host window nothing is sent.
    GetConfigApp().m_pDvrWnd = nullptr;
    host.messages.clear();
    page->Preview()->Place();
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(SetupCameraDlgTest, ShowPreviewHidesThePictureButKeepsTheLayout)
{
    Open();
    auto* preview = Panel<CChildCamDispDlg>();
    const QRect before = Find<QGroupBox>("adjustGroup")->geometry();
    page->Preview()->Show(false);
    EXPECT_FALSE(preview->isVisible());
    // Posted layout events are delivered first, so the comparison sees the layout after hiding.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Find<QGroupBox>("adjustGroup")->geometry(), before);
    page->Preview()->Show(true);
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(SetupCameraDlgTest, SelectCameraFromTheDialogShowsTheSelectorsGroup)
{
    // With 24 cameras a second group holds cameras 16 to 23.
    GetConfigApp().m_HwInfo.cameraCount = 24;
    Open();
    page->Preview()->SelectCamera(18);
    EXPECT_EQ(page->Preview()->Camera(), 18);
    EXPECT_EQ(Panel<CChildSelCamera>()->Group(), 1);
    // Camera 18 is button 2 of group 1, with 16 cameras per group.
    EXPECT_TRUE(Panel<CChildSelCamera>()->CameraButton(2)->GetEnable());
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 1), (QList<Msg>{{WM_HOST_COMMAND, 1, 18}}));
}

// A bottom-up picture: the first rows in memory are the bottom of the picture.
std::vector<uint8_t> TwoBandFrame(int width, int height, QColor top, QColor bottom)
{
    // Three bytes per pixel in blue, green, red order, with rows packed and no padding.
    std::vector<uint8_t> bgr(std::size_t(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        // The first half of memory takes `bottom`, so rows 0 to 71 of a 144-row frame are the
        // lower band.
        const QColor c = row < height / 2 ? bottom : top;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgr[(std::size_t(row) * width + x) * 3];
            p[0] = uint8_t(c.blue());
            p[1] = uint8_t(c.green());
            p[2] = uint8_t(c.red());
        }
    }
    return bgr;
}

TEST_F(SetupCameraDlgTest, PreviewPaintsTheFrameUprightWithItsProportions)
{
    Open();
    auto* preview = Panel<CChildCamDispDlg>();
    const std::vector<uint8_t> frame = TwoBandFrame(176, 144, Qt::red, Qt::blue);
    // The frame is bottom-up, so red lands at the top of the shown picture only if the preview
    // flips it.
    page->Preview()->PutPreviewFrame(frame.data(), 0, 176, 144);
    EXPECT_EQ(preview->FrameWidth(), 176);
    EXPECT_EQ(preview->FrameHeight(), 144);
    const QImage shot = preview->grab().toImage();
    const QRect picture = CChildCamDispDlg::PictureRect(preview->rect(), 176, 144);
    EXPECT_NEAR(double(picture.width()) / picture.height(), 176.0 / 144.0, 0.02);
    EXPECT_TRUE(picture.width() == preview->width() || picture.height() == preview->height()) << "as large as it fits";
    const QPoint centre = picture.center();
    // Samples a quarter and three quarters of the way down the centre line, and a point near the
    // top-right corner.
    EXPECT_EQ(shot.pixelColor(centre.x(), picture.top() + picture.height() / 4), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(centre.x(), picture.top() + picture.height() * 3 / 4), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(picture.right() - 2, picture.top() + 2), QColor(Qt::red));

    // Another camera's picture is not shown once it is chosen.
    ClickCamera(1);
    // Choosing another camera drops the held frame.
    EXPECT_EQ(preview->FrameWidth(), 0);
}

TEST_F(SetupCameraDlgTest, PreviewRefusesFramesItCannotHold)
{
    Open();
    auto* preview = Panel<CChildCamDispDlg>();
    const std::vector<uint8_t> big = TwoBandFrame(720, 576, Qt::red, Qt::red);
    // 720x576 and 704x577 are larger than the preview holds, while 704x576 fits. Zero and negative
    // sizes are refused too.
    struct Case { int width; int height; } cases[] = {{720, 576}, {704, 577}, {0, 10}, {10, -1}};
    for (const Case& c : cases) {
        // A refused frame leaves no frame held.
        EXPECT_FALSE(preview->PutFrame(big.data(), c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_EQ(preview->FrameWidth(), 0);
    }
    EXPECT_TRUE(preview->PutFrame(big.data(), 704, 576));
}

TEST_F(SetupCameraDlgTest, LocalBoardsOtherThanThreeAndFiveLeaveThePictureToTheHost)
{
    // In mode 1 only board kinds 3 and 5 are painted by the page; in mode 0, kind 1 is painted as
    // well.
    struct Case { int mode; uint32_t kind; bool painted; } cases[] = {
        {1, 3, true}, {1, 5, true}, {1, 1, false}, {1, 4, false}, {0, 1, true},
    };
    const std::vector<uint8_t> frame = TwoBandFrame(64, 48, Qt::green, Qt::green);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GetConfigApp().m_nConfigType = c.mode;
        GetConfigApp().m_HwInfo.boardKind = c.kind;
        Open();
        page->Preview()->PutPreviewFrame(frame.data(), 0, 64, 48);
        const QImage shot = Panel<CChildCamDispDlg>()->grab().toImage();
        // The centre pixel is green only if the page painted the frame itself.
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(Qt::green), c.painted);
    }
}

} // namespace
