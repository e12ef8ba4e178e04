// The still of a video, decoded by FFmpeg's libraries in the calling thread (no helper process).
//
// A module of its own, which the graphics library loads at the first video it is asked about
// (claGraphicsLibrary_Video.cpp): FFmpeg brings a hundred and more libraries with it, whose
// loading and relocation every start of the program and of a headless build would pay for,
// though most sites have no video.

#include "claVideoStill.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSize>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Receives the next decoded frame; false when the decoder needs more input or is drained.
bool Receive(AVCodecContext* codec, AVFrame* frame) { return avcodec_receive_frame(codec, frame) == 0; }

QImage ToPicture(const AVFrame* frame) {
  if (frame->width < 1 || frame->height < 1) return {};
  QImage rgba(frame->width, frame->height, QImage::Format_RGBA8888);
  if (rgba.isNull()) return {};
  std::unique_ptr<SwsContext, ScalerFreer> scaler(
      sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                     AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return {};
  uint8_t* planes[4] = {rgba.bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(rgba.bytesPerLine()), 0, 0, 0};
  if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height)
    return {};
  return rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

namespace {
// The file opened with its streams known; null for no file or one that is no media container.
std::unique_ptr<AVFormatContext, FormatCloser> OpenMedia(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
  // Only the file itself is read: a name that looks like "proto:..." or a playlist inside the file
  // must not make the library open network addresses or other protocols.
  const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* opened = nullptr;
  const int openResult = avformat_open_input(&opened, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (openResult < 0) return {};
  std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return {};
  return format;
}

QImage StillFromVideo(const QString& path) {
  const std::unique_ptr<AVFormatContext, FormatCloser> format = OpenMedia(path);
  if (!format) return {};

  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return {};
  std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0) return {};
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return {};

  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  if (!packet || !frame) return {};

  // The first frame decoded from the start of the file is the one shown at 0 seconds.
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const bool ours = packet->stream_index == stream;
    const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
    av_packet_unref(packet.get());
    if (!ours) continue;
    if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet; later ones may decode
    if (Receive(codec.get(), frame.get())) return ToPicture(frame.get());
  }
  // Decoders that hold frames back give them up once told that the input has ended.
  avcodec_send_packet(codec.get(), nullptr);
  if (Receive(codec.get(), frame.get())) return ToPicture(frame.get());
  return {};
}

// The size the container names for its video, read without decoding a frame: a video whose frames
// this FFmpeg cannot decode still has one.
QSize VideoSize(const QString& path) {
  const std::unique_ptr<AVFormatContext, FormatCloser> format = OpenMedia(path);
  if (!format) return {};
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return {};
  const AVCodecParameters* parameters = format->streams[stream]->codecpar;
  if (parameters->width < 1 && parameters->height < 1) return {};
  return QSize(parameters->width, parameters->height);
}
}  // namespace

extern "C" Q_DECL_EXPORT void claVideoStill(const QString* path, QImage* still) { *still = StillFromVideo(*path); }

extern "C" Q_DECL_EXPORT void claVideoSize(const QString* path, QSize* size) { *size = VideoSize(*path); }
