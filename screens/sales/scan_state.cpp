// Camera reading: frames go to zxing-cpp on the thread pool one at a time, so the picture on
// screen never waits for a read.
#include "sales/scan_state.h"

#include <QCamera>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QtConcurrent/QtConcurrentRun>

// Codes come back as UTF-8 text.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "kit/shell.h"

ScanState::ScanState(QObject* parent) : QObject(parent) {
    connect(&m_reading, &QFutureWatcher<QString>::finished, this, [this] {
        const QString code = m_reading.result();
        if (!code.trimmed().isEmpty()) end(code);
    });
    const auto cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) return;
    m_camera = new QCamera(cameras.constFirst(), this);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError) releaseCamera();
    });
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera);
    m_camera->start();
}

ScanState::~ScanState() {
    releaseCamera();
    // A read still running finishes on its own copy of the picture; nobody waits for it.
    m_reading.disconnect(this);
}

QString ScanState::cameraMessage() const {
    // A camera let go because a code ended the screen is not a camera that failed.
    if (m_camera || m_ended) return {};
    return QStringLiteral(
        "Could not open the camera. Type the barcode number below, or use a USB/Bluetooth "
        "scanner.");
}

bool ScanState::torchAvailable() const {
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

void ScanState::setTorch(bool on) {
    if (m_torch == on) return;
    m_torch = on;
    if (m_camera) m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    emit torchChanged();
}

void ScanState::setVideoSink(QVideoSink* sink) {
    if (m_sink == sink) return;
    if (m_sink) m_sink->disconnect(this);
    m_sink = sink;
    if (m_sink) {
        // Without a camera the session has nothing to draw, and is left without a sink.
        if (m_session) m_session->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!m_reading.isRunning() && !m_ended) takeFrame(frame.toImage());
        });
    }
    emit videoSinkChanged();
}

void ScanState::takeFrame(const QImage& picture) {
    if (m_ended || m_reading.isRunning() || picture.isNull()) return;
    m_reading.setFuture(QtConcurrent::run(&ScanState::decode, picture));
}

QString ScanState::decode(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

void ScanState::submit(const QString& typed) {
    end(typed);
}

void ScanState::end(const QString& text) {
    const QString code = text.trimmed();
    if (m_ended || code.isEmpty()) return;
    m_ended = true;
    releaseCamera();
    emit ended(code);
    Shell::instance().close(code);
}

void ScanState::releaseCamera() {
    if (!m_camera) return;
    m_camera->stop();
    m_session->setCamera(nullptr);
    m_camera->deleteLater();
    m_camera = nullptr;
    emit cameraChanged();
}
