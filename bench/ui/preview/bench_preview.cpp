// Paging through 24-megapixel photographs in the preview window: the time from the key press to the
// painted picture. Ours: the window as the user has it, the neighbours prepared in the background while
// the current picture is looked at ("reading pace"), and with the key pressed again at once, before
// the neighbour is ready ("key held down"). Anchor: what every repaint would cost without keeping
// anything, Qt's own decoder (libjpeg-turbo) and smooth scaling of the whole file, measured in the same
// run; beside it our own decoder and scaler doing the same.
#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "thumbs/PreviewImage.h"
#include "ui/dialogs/Preview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A picture with smooth gradients, shapes and grain, so that it compresses like a photograph.
void MakePhoto(const QString& fileName, int seed) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 120, 200));
    sky.setColorAt(1, QColor::fromHsv((seed * 40 + 120) % 360, 160, 90));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator rng(static_cast<quint32>(seed));
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv(rng.bounded(360), 100 + rng.bounded(155), 60 + rng.bounded(195)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(rng.bounded(kWidth), rng.bounded(kHeight)), 20 + rng.bounded(400),
                            20 + rng.bounded(300));
    }
    painter.end();
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int n = int(rng.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    image.save(fileName, "JPG", 90);
}

// Processor time of the calling thread, in milliseconds: on a busy machine it shows what the work
// itself costs, whatever else runs beside it.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Right arrow, then the repaint it asks for, done at once.
double PressRight(TfmView& view) {
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(view.PaintBox, &press);
    view.PaintBox->repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    OpenSettings(dir.path() + QLatin1Char('/'));
    Settings().SetShowKeywordsOnPreview(true);

    const int count = 8;
    std::printf("making %d photographs of %d x %d ...\n", count, kWidth, kHeight);
    TFileSet files;
    for (int i = 0; i < count; ++i) {
        const QString name = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        MakePhoto(name, i);
        files.Add(name)->KeywordList = TZpStringList{"sea", "boat", "sky"};
    }
    files.ArrangeFilter();

    TfmView view(files, 0);
    view.resize(1600, 900 + view.PanelTop->height() + view.StatusBar->sizeHint().height());
    // First picture: nothing is ready yet.
    QElapsedTimer timer;
    timer.start();
    view.show();
    QApplication::processEvents();
    const double first = timer.nsecsElapsed() / 1e6;
    const QSize box = view.PaintBox->size();
    std::printf("preview box %d x %d\n\n", box.width(), box.height());
    timer.restart();
    view.PaintBox->repaint();
    const double repaint = timer.nsecsElapsed() / 1e6;

    // Reading pace: the user looks at each picture for a moment (the worker finishes meanwhile).
    std::vector<double> reading;
    for (int i = 0; i < 3; ++i) {
        view.Cache().WaitIdle();
        reading.push_back(PressRight(view));
    }
    // Key held down: the next press comes as soon as the picture is painted.
    std::vector<double> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(PressRight(view));

    // Without keeping anything: every repaint decodes and scales the whole file.
    std::vector<double> oursCold, anchor, oursDecodeCpu, oursScaleCpu, anchorDecodeCpu;
    for (int i = 0; i < 3; ++i) {
        const QString name = files.GetFilesFiltered(i)->JpgFullName;
        timer.restart();
        double cpu = ThreadCpuMs();
        const auto decoded = DecodeJpegFile(name);
        oursDecodeCpu.push_back(ThreadCpuMs() - cpu);
        cpu = ThreadCpuMs();
        const QImage ours =
            decoded ? BuildPreviewImage(*decoded, box.width(), box.height(), TRotateAngle::rotNone)
                    : QImage();
        oursScaleCpu.push_back(ThreadCpuMs() - cpu);
        oursCold.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        cpu = ThreadCpuMs();
        QImageReader reader(name);
        const QImage full = reader.read();
        anchorDecodeCpu.push_back(ThreadCpuMs() - cpu);
        const QImage scaled = full.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        anchor.push_back(timer.nsecsElapsed() / 1e6);
        if (ours.isNull() || scaled.isNull())
            return 1;
    }

    std::printf("first picture on opening (decode + scale):      %8.1f ms\n", first);
    std::printf("repaint of the shown picture:                   %8.2f ms\n", repaint);
    std::printf("next picture, reading pace (median / worst):    %8.1f / %.1f ms   goal 150 ms\n",
                Median(reading), *std::max_element(reading.begin(), reading.end()));
    std::printf("next picture, key held down (median / worst):   %8.1f / %.1f ms\n", Median(held),
                *std::max_element(held.begin(), held.end()));
    std::printf("nothing kept, ours (decode + scale), median:    %8.1f ms\n", Median(oursCold));
    std::printf("nothing kept, anchor Qt read + smooth scaled:   %8.1f ms\n", Median(anchor));
    std::printf("ratio anchor / ours: reading pace %.0fx, nothing kept %.2fx\n",
                Median(anchor) / Median(reading), Median(anchor) / Median(oursCold));
    // Processor time does not depend on what else the machine runs. Qt's smooth scaling spreads over a
    // thread pool, so only its decoding compares this way.
    std::printf(
        "\nprocessor time, median: decode ours %.1f ms, anchor libjpeg-turbo %.1f ms, ratio anchor / ours "
        "%.2f; our scaling to the box %.1f ms\n",
        Median(oursDecodeCpu), Median(anchorDecodeCpu), Median(anchorDecodeCpu) / Median(oursDecodeCpu),
        Median(oursScaleCpu));
    return 0;
}
