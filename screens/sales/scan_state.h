// The camera barcode reader: the camera's pictures shown through the screen's video output and
// read for barcodes on a worker thread, a torch switch, and the typed field beside it. The first
// code ends the screen with its trimmed text, once; the camera is let go when it ends or closes.
#pragma once

#include <memory>

#include <QFutureWatcher>
#include <QImage>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVideoSink>

class QCamera;

class ScanState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cameraReady READ cameraReady NOTIFY cameraChanged)
    Q_PROPERTY(QString cameraMessage READ cameraMessage NOTIFY cameraChanged)
    Q_PROPERTY(bool torchAvailable READ torchAvailable NOTIFY cameraChanged)
    Q_PROPERTY(bool torch READ torch WRITE setTorch NOTIFY torchChanged)
    // The screen's video output: the camera draws into it, and its pictures are read from it.
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

public:
    explicit ScanState(QObject* parent = nullptr);
    ~ScanState() override;

    bool cameraReady() const { return m_camera != nullptr; }
    QString cameraMessage() const;
    bool torchAvailable() const;
    bool torch() const { return m_torch; }
    void setTorch(bool on);
    QVideoSink* videoSink() const { return m_sink; }
    void setVideoSink(QVideoSink* sink);

    // Where pictures come in, the camera's or a test's: read on a worker while the one before
    // is not being read already (a picture that comes meanwhile is skipped).
    void takeFrame(const QImage& picture);
    // The barcode in a picture, "" when it shows none that can be read.
    static QString decode(const QImage& picture);

    // The typed field's Enter and check button.
    Q_INVOKABLE void submit(const QString& typed);

signals:
    void cameraChanged();
    void torchChanged();
    void videoSinkChanged();
    // Once, with the trimmed code, as the screen closes.
    void ended(const QString& code);

private:
    void end(const QString& text);
    void releaseCamera();

    // Made only when there is a camera: without one the platform's media pipeline is never
    // started.
    std::unique_ptr<QMediaCaptureSession> m_session;
    QCamera* m_camera = nullptr;
    QPointer<QVideoSink> m_sink;
    QFutureWatcher<QString> m_reading;
    bool m_torch = false;
    bool m_ended = false;
};
