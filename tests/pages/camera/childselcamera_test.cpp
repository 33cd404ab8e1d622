/*
 * Checks the camera selector panel through its buttons and its cameraSelected signal. Each test
 * opens a fresh panel for a camera count through Open, which also attaches a new spy. It then
 * clicks buttons or calls SetCamera and compares the visible captions, the single enabled button
 * and the zero-based camera indexes the spy caught. Selected empties the spy on every call, so
 * each check sees only the signals emitted since the one before. Cameras come in groups of 16:
 * button p of group g is camera 16 * g + p.
 */
#include "camerapagefixture.h"

#include "pages/camera/childselcamera.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

class ChildSelCameraTest : public CameraPageFixture
{
protected:
    // The camera count goes into the shared hardware info before MakePanel, so the panel is built
    // for that count. The spy is replaced on each call, so a loop over cases never sees signals
    // left over from an earlier panel.
    CChildSelCamera* Open(uint32_t cameras)
    {
        GetConfigApp().m_HwInfo.cameraCount = cameras;
        selector = MakePanel<CChildSelCamera>();
        spy = std::make_unique<QSignalSpy>(selector, &CChildSelCamera::cameraSelected);
        return selector;
    }

    // Captions of the visible camera buttons, in order.
    QStringList Shown() const
    {
        QStringList shown;
        // isVisibleTo(selector) judges visibility relative to the panel, so the list does not
        // depend on whether the panel's own window is on screen.
        for (int p = 0; p < CChildSelCamera::kButtons; ++p)
            if (selector->CameraButton(p)->isVisibleTo(selector))
                shown << selector->CameraButton(p)->text();
        return shown;
    }

    // Returns the camera argument of each emission in order and then clears the spy, so a second
    // call straight after returns an empty list unless new signals arrived.
    QList<int> Selected()
    {
        QList<int> cameras;
        for (const QList<QVariant>& args : *spy)
            cameras << args.at(0).toInt();
        spy->clear();
        return cameras;
    }

    // Gives the position of the one button whose GetEnable is true, or -1 when none is. A second
    // enabled button fails the test, and the later position is the one returned.
    int OnButton() const
    {
        int on = -1;
        for (int p = 0; p < CChildSelCamera::kButtons; ++p)
            if (selector->CameraButton(p)->GetEnable()) {
                EXPECT_EQ(on, -1) << "more than one camera button is on";
                on = p;
            }
        return on;
    }

    // Both ends are inclusive and one-based, so Cams(17, 24) gives the eight names Cam17 to Cam24.
    static QStringList Cams(int first, int last)
    {
        QStringList names;
        for (int c = first; c <= last; ++c)
            names << QStringLiteral("Cam%1").arg(c);
        return names;
    }

    CChildSelCamera* selector = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(ChildSelCameraTest, OffersOneButtonPerCameraOfTheFirstGroupAndGroupButtonsOnlyWithMoreGroups)
{
    // Each case gives a camera count, how many buttons should be visible and whether the group
    // arrows show. The count of 20, not a multiple of 16, still shows 16 buttons and the arrows.
    struct Case { uint32_t cameras; int shown; bool groups; } cases[] = {
        {4, 4, false}, {8, 8, false}, {12, 12, false}, {16, 16, false},
        {24, 16, true}, {32, 16, true}, {48, 16, true}, {64, 16, true}, {20, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras);
        Open(c.cameras);
        EXPECT_EQ(Shown(), Cams(1, c.shown));
        EXPECT_EQ(selector->PrevButton()->isVisibleTo(selector), c.groups);
        EXPECT_EQ(selector->NextButton()->isVisibleTo(selector), c.groups);
        EXPECT_TRUE(spy->isEmpty());  // nothing is chosen by opening
    }
}

TEST_F(ChildSelCameraTest, CaptionAndSkinNamesComeFromTheCameraNumbers)
{
    Open(16);
    EXPECT_EQ(selector->findChild<QLabel*>("cameraLabel")->text(), GetLangText("H010021"));
    EXPECT_EQ(selector->CameraButton(0)->objectName(), QStringLiteral("ConfigCam"));
    EXPECT_EQ(selector->PrevButton()->text(), QStringLiteral("<"));
    EXPECT_EQ(selector->NextButton()->text(), QStringLiteral(">"));
}

TEST_F(ChildSelCameraTest, CaptionsFitTheirButtonsAtThePagesWidth)
{
    for (uint32_t cameras : {16u, 24u, 64u}) {
        SCOPED_TRACE(cameras);
        Open(cameras);
        // Parent and panel are both sized to the page width, so the button widths come from that
        // width and not from a default size.
        parent->resize(774, 28);
        selector->resize(774, 28);
        for (int p = 0; p < CChildSelCamera::kButtons; ++p) {
            const CxSkinButton* button = selector->CameraButton(p);
            // A caption must leave at least 6 pixels of its button free.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 6) << p;
        }
        // The last group's captions are the longest.
        selector->SetCamera(static_cast<int>(cameras) - 1);
        // The last camera's button sits at (cameras - 1) % 16. For 24 cameras that is 23 % 16 = 7,
        // the button captioned Cam24.
        const CxSkinButton* last = selector->CameraButton((cameras - 1) % 16);
        EXPECT_LE(last->fontMetrics().horizontalAdvance(last->text()), last->width() - 6);
    }
}

TEST_F(ChildSelCameraTest, ACameraButtonSelectsItsCameraAndIsTheOnlyOneOn)
{
    Open(16);
    // A click emits the zero-based index of the button's camera, so button 2 of the first group
    // gives 2 (caption Cam3).
    QTest::mouseClick(selector->CameraButton(2), Qt::LeftButton);
    EXPECT_EQ(Selected(), QList<int>{2});
    EXPECT_EQ(OnButton(), 2);
    QTest::mouseClick(selector->CameraButton(9), Qt::LeftButton);
    EXPECT_EQ(Selected(), QList<int>{9});
    EXPECT_EQ(OnButton(), 9);
}

TEST_F(ChildSelCameraTest, TwentyFourCamerasStepThroughAShortLastGroup)
{
    Open(24);
    // With 24 cameras, ">" moves to group 1. That group shows only Cam17 to Cam24 and selects its
    // first camera, index 16, on button 0.
    QTest::mouseClick(selector->NextButton(), Qt::LeftButton);
    EXPECT_EQ(selector->Group(), 1);
    EXPECT_EQ(Shown(), Cams(17, 24));
    EXPECT_EQ(Selected(), QList<int>{16});  // the group's first camera
    EXPECT_EQ(OnButton(), 0);

    // Button 5 of group 1 is camera 16 + 5 = 21.
    QTest::mouseClick(selector->CameraButton(5), Qt::LeftButton);
    EXPECT_EQ(Selected(), QList<int>{21});

    // ">" in the last group stays there and keeps the camera.
    QTest::mouseClick(selector->NextButton(), Qt::LeftButton);
    EXPECT_EQ(selector->Group(), 1);
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(OnButton(), 5);

    // Back in the first group every camera is offered again.
    QTest::mouseClick(selector->PrevButton(), Qt::LeftButton);
    EXPECT_EQ(selector->Group(), 0);
    EXPECT_EQ(Shown(), Cams(1, 16));
    EXPECT_EQ(Selected(), QList<int>{0});
    // "<" in the first group neither moves nor emits, just as ">" in the last one does.
    QTest::mouseClick(selector->PrevButton(), Qt::LeftButton);
    EXPECT_EQ(selector->Group(), 0);
    EXPECT_TRUE(Selected().isEmpty());
}

TEST_F(ChildSelCameraTest, NextGroupStopsAtTheLastOfSixtyFourCameras)
{
    Open(64);
    // Four groups need only three steps. The first three clicks emit 16, 32 and 48, and the last
    // two leave group 3 without a signal.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(selector->NextButton(), Qt::LeftButton);
    EXPECT_EQ(selector->Group(), 3);
    EXPECT_EQ(Shown(), Cams(49, 64));
    EXPECT_EQ(Selected(), (QList<int>{16, 32, 48}));
}

TEST_F(ChildSelCameraTest, SetCameraShowsItsGroupAndSelectsIt)
{
    Open(24);
    // Camera 20 lies in group 20 / 16 = 1 on button 20 % 16 = 4, and SetCamera emits the selection
    // just as a click does.
    selector->SetCamera(20);
    EXPECT_EQ(selector->Group(), 1);
    EXPECT_EQ(Shown(), Cams(17, 24));
    EXPECT_EQ(OnButton(), 4);
    EXPECT_EQ(Selected(), QList<int>{20});

    selector->SetCamera(3);
    EXPECT_EQ(selector->Group(), 0);
    EXPECT_EQ(Shown(), Cams(1, 16));
    EXPECT_EQ(OnButton(), 3);
    EXPECT_EQ(Selected(), QList<int>{3});

    // Cameras the recorder does not have cannot be chosen.
    selector->SetCamera(24);
    selector->SetCamera(-1);
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(selector->Group(), 0);
}

} // namespace
