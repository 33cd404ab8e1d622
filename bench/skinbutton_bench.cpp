// Cost of the skinned pieces a page redraws or rebuilds while the operator
// works: re-skinning the 16 camera buttons on a group change, painting a panel
// of them, painting the information bar.
#include "support/qtbenchmain.h"
#include "setupwnd/infobarctrl.h"
#include "res/resources.h"
#include "setupwnd/xskinbutton.h"

#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <array>

namespace {

// The five images in the order Skin hands them to SetSkinInfo, with the normal image in both the
// first and fourth places; they are loaded before the timed loop so file reading is not measured.
std::array<QImage, 5> DemoSkin()
{
    const QString dir = QStringLiteral(DVR_SOURCE_DIR "/src/res/demo/GUI/");
    return {QImage(dir + "GUI_Normal.bmp"), QImage(dir + "GUI_Over.bmp"), QImage(dir + "GUI_Down.bmp"),
            QImage(dir + "GUI_Normal.bmp"), QImage(dir + "GUI_Mask.bmp")};
}

// Sixteen buttons on one 740 x 80 panel in two rows of eight, the layout a page's camera selector
// paints.
struct Selector
{
    QWidget panel;
    std::array<CxSkinButton*, 16> buttons{};
    QTemporaryDir base;   // no own images: every look-up misses, as on a demo folder

    Selector()
    {
        panel.resize(740, 80);
        for (int i = 0; i < 16; ++i) {
            // The panel is each button's Qt parent and deletes them with itself; the array only
            // points at them.
            buttons[i] = new CxSkinButton(&panel);
            buttons[i]->m_strBaseDir = base.path() + u'/';
            // Eight columns 90 apart and rows 36 apart: button 9 lands at (96, 42), and the last
            // one ends at x 720 and y 72, inside the panel.
            buttons[i]->setGeometry(6 + (i % 8) * 90, 6 + (i / 8) * 36, 84, 30);
        }
    }

    void Skin(int group, const std::array<QImage, 5>& s)
    {
        for (int i = 0; i < 16; ++i) {
            // Group 0 names the buttons Cam1 to Cam16, group 1 names them Cam17 to Cam32.
            const QString name = QStringLiteral("Cam%1").arg(group * 16 + i + 1);
            buttons[i]->SetSkinInfo(QStringLiteral("ConfigCam"), name, QStringLiteral("ConfigCam"), name, 0xFFFFFF,
                                    s[0], s[1], s[2], s[3], s[4]);
        }
    }
};

void BM_ReskinSixteenCameraButtons(benchmark::State& state)
{
    const auto skin = DemoSkin();
    Selector selector;
    int group = 0;
    for (auto _ : state) {
        selector.Skin(group, skin);
        // Alternating between groups 0 and 1 gives every button a different name on each pass, as
        // a real group change does.
        group ^= 1;
    }
}
BENCHMARK(BM_ReskinSixteenCameraButtons)->Unit(benchmark::kMicrosecond);

void BM_PaintSixteenCameraButtons(benchmark::State& state)
{
    Selector selector;
    selector.Skin(0, DemoSkin());
    // One button is given a different SetEnableBtn state from the other fifteen before the
    // painting is timed.
    selector.buttons[2]->SetEnableBtn(1);
    // The target is made once, so each pass times only the render.
    QPixmap target(selector.panel.size());
    for (auto _ : state)
        selector.panel.render(&target);
}
BENCHMARK(BM_PaintSixteenCameraButtons)->Unit(benchmark::kMicrosecond);

void BM_PaintInformationBar(benchmark::State& state)
{
    CInfobarCtrl bar;
    bar.resize(860, 44);
    bar.SetColorFlag(1);
    bar.SetIcon(4029);
    // Two copies make a 122-character title.
    bar.SetTitle(QStringLiteral("Recording frame setup for every camera of all capture boards ").repeated(2));
    QPixmap target(bar.size());
    for (auto _ : state)
        bar.render(&target);
}
BENCHMARK(BM_PaintInformationBar)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // InitConfigResources runs once the application exists, before the first benchmark.
    return RunQtBenchmarks(argc, argv, InitConfigResources);
}
