#pragma once

// Writes small videos and sounds for tests with FFmpeg's encoders, so no media fixture has to be
// committed.
#include <QFile>
#include <QImage>
#include <QString>
#include <cmath>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

// The container and encoder both writers share: Begin makes them, the caller sets up `codec`, Open
// opens the encoder and the file and writes the header, Send encodes a frame (null: the end) and
// writes what comes out, Finish ends the file. `ok` turns false at the first step that fails.
struct TestEncodedFile {
  AVFormatContext* out = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  bool ok = false;

  bool Begin(const QString& path, const char* container, const AVCodec* encoder) {
    mName = QFile::encodeName(path);
    ok = encoder && avformat_alloc_output_context2(&out, nullptr, container, mName.constData()) >= 0;
    if (!ok) return false;
    stream = avformat_new_stream(out, nullptr);
    codec = avcodec_alloc_context3(encoder);
    return ok = stream && codec;
  }
  bool Open() {
    if (out->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = ok && avcodec_open2(codec, codec->codec, nullptr) >= 0 &&
         avcodec_parameters_from_context(stream->codecpar, codec) >= 0 &&
         avio_open(&out->pb, mName.constData(), AVIO_FLAG_WRITE) >= 0;
    stream->time_base = codec->time_base;
    return ok = ok && avformat_write_header(out, nullptr) >= 0;
  }
  void Send(const AVFrame* frame) {
    ok = ok && avcodec_send_frame(codec, frame) >= 0;
    while (ok && avcodec_receive_packet(codec, packet) == 0) {
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      ok = av_interleaved_write_frame(out, packet) >= 0;
    }
  }
  bool Finish() {
    Send(nullptr);
    return ok = ok && av_write_trailer(out) >= 0;
  }
  ~TestEncodedFile() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
  }

 private:
  QByteArray mName;
};

struct TestVideo {
  AVCodecID codecId = AV_CODEC_ID_MPEG4;
  const char* container = "avi";
  int bitRate = 0;  // 0: the encoder's default
  int width = 64;
  int height = 48;
};

// Writes `frames` frames at 10 a second, each drawn by `draw(index, picture)` onto an RGBA picture of
// the video's size. False when this FFmpeg build cannot write the video.
inline bool WriteTestVideo(const QString& path, int frames, const TestVideo& spec,
                           const std::function<void(int, QImage&)>& draw) {
  const int w = spec.width, h = spec.height;
  TestEncodedFile file;
  if (!file.Begin(path, spec.container, avcodec_find_encoder(spec.codecId))) return false;
  AVCodecContext* codec = file.codec;
  codec->width = w;
  codec->height = h;
  codec->time_base = AVRational{1, 10};
  codec->framerate = AVRational{10, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->gop_size = 10;
  if (spec.bitRate > 0) codec->bit_rate = spec.bitRate;
  file.Open();

  AVFrame* frame = av_frame_alloc();
  frame->format = codec->pix_fmt;
  frame->width = w;
  frame->height = h;
  file.ok = file.ok && av_frame_get_buffer(frame, 0) >= 0;
  SwsContext* scaler =
      sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  for (int i = 0; file.ok && i < frames; ++i) {
    QImage picture(w, h, QImage::Format_RGBA8888);
    draw(i, picture);
    const uint8_t* source[4] = {picture.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    file.ok = av_frame_make_writable(frame) >= 0;
    sws_scale(scaler, source, strides, 0, h, frame->data, frame->linesize);
    frame->pts = i;
    file.Send(frame);
  }
  const bool ok = file.ok && file.Finish();
  sws_freeContext(scaler);
  av_frame_free(&frame);
  return ok;
}

struct TestAudio {
  AVCodecID codecId = AV_CODEC_ID_MP3;
  const char* container = "mp3";
  int sampleRate = 48000;  // Opus takes 48000 (or a divisor of it) only
  int bitRate = 64000;
};

// Writes `seconds` of a mono 440 Hz tone. The samples are made in the encoder's own sample format
// (planar or packed float, 16- or 32-bit integer), so no resampler is needed. False when this FFmpeg
// build cannot write the audio.
inline bool WriteTestAudio(const QString& path, double seconds, const TestAudio& spec) {
  const AVCodec* encoder = avcodec_find_encoder(spec.codecId);
  if (!encoder || !encoder->sample_fmts) return false;
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE && format == AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P ||
        *f == AV_SAMPLE_FMT_S32 || *f == AV_SAMPLE_FMT_S32P)
      format = *f;
  if (format == AV_SAMPLE_FMT_NONE) return false;
  TestEncodedFile file;
  if (!file.Begin(path, spec.container, encoder)) return false;
  AVCodecContext* codec = file.codec;
  codec->sample_fmt = format;
  codec->sample_rate = spec.sampleRate;
  av_channel_layout_default(&codec->ch_layout, 1);
  codec->bit_rate = spec.bitRate;
  codec->time_base = AVRational{1, spec.sampleRate};
  file.Open();

  // Encoders of a variable frame size take any count; 1024 is a common one.
  const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
  AVFrame* frame = av_frame_alloc();
  frame->format = format;
  frame->sample_rate = spec.sampleRate;
  frame->nb_samples = frameSize;
  av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
  file.ok = file.ok && av_frame_get_buffer(frame, 0) >= 0;
  const qint64 total = qint64(seconds * spec.sampleRate);
  for (qint64 start = 0; file.ok && start < total; start += frameSize) {
    file.ok = av_frame_make_writable(frame) >= 0;
    for (int i = 0; file.ok && i < frameSize; ++i) {
      const double v = 0.3 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(start + i) / spec.sampleRate);
      switch (format) {
        case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i] = float(v); break;
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(v * 32767); break;
        default: reinterpret_cast<int32_t*>(frame->data[0])[i] = int32_t(v * 2147483647.0); break;
      }
    }
    frame->pts = start;
    file.Send(frame);
  }
  const bool ok = file.ok && file.Finish();
  av_frame_free(&frame);
  return ok;
}
