// The still of a video: small videos are written here with FFmpeg's encoder, then decoded.

#include "claGraphicsLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Writes an MPEG-4 video in AVI of 64 x 48 pixels: the first frame red on the left and blue on
// the right, every later frame green. False when this FFmpeg build cannot.
bool WriteVideo(const QString& path, int frames) {
  const int w = 64, h = 48;
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return false;
  const QByteArray name = QFile::encodeName(path);
  AVFormatContext* out = nullptr;
  // The container is chosen by the name "avi", so the path's extension plays no part in it.
  if (avformat_alloc_output_context2(&out, nullptr, "avi", name.constData()) < 0) return false;
  AVStream* stream = avformat_new_stream(out, nullptr);
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  codec->width = w;
  codec->height = h;
  // One tick is a tenth of a second, the length of a frame, so the frame number can serve directly
  // as its time stamp.
  codec->time_base = AVRational{1, 10};
  codec->framerate = AVRational{10, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->gop_size = 10;
  // Some containers keep the codec's headers in the file header rather than in the packets. The
  // encoder has to know this before it is opened.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The order matters: opening the encoder completes its settings, which are then copied to the
  // stream. A failed step skips the ones after it.
  bool ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
            avcodec_parameters_from_context(stream->codecpar, codec) >= 0 &&
            avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0;
  // This is only a request. Writing the header may replace it with the container's own time base,
  // so packets are rescaled later.
  stream->time_base = codec->time_base;
  ok = ok && avformat_write_header(out, nullptr) >= 0;

  AVFrame* frame = av_frame_alloc();
  frame->format = codec->pix_fmt;
  frame->width = w;
  frame->height = h;
  // The format and size must be set before this call, which derives the buffer's size from them.
  ok = ok && av_frame_get_buffer(frame, 0) >= 0;
  SwsContext* scaler = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  AVPacket* packet = av_packet_alloc();
  // A frame sent to the encoder may yield no packet or several, so this takes whatever is ready
  // until the encoder wants more input or has ended.
  auto drain = [&] {
    while (avcodec_receive_packet(codec, packet) == 0) {
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      ok = ok && av_interleaved_write_frame(out, packet) >= 0;
    }
  };
  for (int i = 0; ok && i < frames; ++i) {
    QImage picture(w, h, QImage::Format_RGBA8888);
    if (i == 0) {
      picture.fill(QColor(0, 0, 255));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) picture.setPixelColor(x, y, QColor(255, 0, 0));
    } else {
      picture.fill(QColor(0, 255, 0));
    }
    // RGBA is a packed format, so only the first of the four planes is used. Its stride comes from
    // the image, as QImage decides how long a line is.
    const uint8_t* source[4] = {picture.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    // The encoder may still hold a reference to the previous picture's buffer. This gives the
    // frame a buffer of its own before the scaler writes to it.
    ok = av_frame_make_writable(frame) >= 0;
    sws_scale(scaler, source, strides, 0, h, frame->data, frame->linesize);
    frame->pts = i;
    ok = ok && avcodec_send_frame(codec, frame) >= 0;
    drain();
  }
  // A null frame tells the encoder that no more input comes, so it hands out the packets it held
  // back. They must be written before the trailer.
  avcodec_send_frame(codec, nullptr);
  drain();
  ok = ok && av_write_trailer(out) >= 0;
  av_packet_free(&packet);
  sws_freeContext(scaler);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  // Freeing the format context does not close the file, so it is closed first.
  avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}

// A WAV file of a tenth of a second of silence: a media file without video.
void WriteWav(const QString& path) {
  // 800 samples of two bytes, at 8000 samples a second, make the tenth of a second.
  QByteArray data(1600, '\0');
  QByteArray wav("RIFF");
  // WAV numbers are stored low byte first: 16000 is 0x3E80 and becomes 80 3E 00 00.
  auto le32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF)); };
  auto le16 = [&](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
  // Counts everything after this field: 4 bytes for "WAVE", 24 for the format chunk and 8 for the
  // data chunk's head make 36, so 1636 with the samples.
  le32(36 + quint32(data.size()));
  wav.append("WAVEfmt ");
  le32(16);
  le16(1);      // PCM
  le16(1);      // mono
  le32(8000);   // samples a second
  le32(16000);  // bytes a second
  // Bytes for one sample of all channels; the 16 below is the bits of a single sample.
  le16(2);
  le16(16);
  wav.append("data");
  le32(quint32(data.size()));
  wav.append(data);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(wav);
}

// Encoding and the colour conversion are lossy, so each channel may be off by up to 39: (230, 20,
// 10) still counts as red.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

TEST(PictureVideo, StillIsTheFirstFrame) {
  QTemporaryDir dir;
  // A colon in the name must not be taken for a protocol.
  const QString path = dir.filePath(QStringLiteral("clip:1.avi"));
  if (!WriteVideo(path, 5)) GTEST_SKIP() << "this FFmpeg build has no MPEG-4 encoder";
  claGraphicsLibrary g;
  const QImage still = g.GetStillFromVideo(path);
  ASSERT_EQ(still.size(), QSize(64, 48));
  EXPECT_EQ(still.format(), QImage::Format_ARGB32_Premultiplied);
  // Both points lie well away from the edge at x = 32, where compression mixes the two colours. A
  // later frame would be green and fail both checks.
  EXPECT_TRUE(Near(still.pixelColor(12, 24), QColor(255, 0, 0))) << still.pixelColor(12, 24).name().toStdString();
  EXPECT_TRUE(Near(still.pixelColor(52, 24), QColor(0, 0, 255))) << still.pixelColor(52, 24).name().toStdString();
}

TEST(PictureVideo, NoStillWithoutVideo) {
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("sound.wav"));
  WriteWav(wav);
  const QString text = dir.filePath(QStringLiteral("notes.txt"));
  {
    // The inner scope closes the file, so its text is on disk before the decoder opens it.
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write("not a video at all\n");
  }
  claGraphicsLibrary g;
  // An empty path, a missing file, a folder, a text and a sound without pictures all give a null
  // image rather than an exception.
  for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing.mp4")), dir.path(), text, wav})
    EXPECT_TRUE(g.GetStillFromVideo(path).isNull()) << path.toStdString();
}
