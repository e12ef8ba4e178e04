#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <new>
#include <utility>

class QImageReader;
class QImageWriter;

// Memory that ran out, as the program tells it and as it goes on after it.
//
// Qt Gui is built without exceptions: a std::bad_alloc thrown through its frames unwinds none of
// them, and a lock one of them held stays locked for good (the loader of its picture plugins,
// which every picture reader and writer takes as it is made), so that any later reader or writer
// of any thread waits for ever. Once a bad_alloc came out of a library, nothing goes into it
// again: the calls the program makes into Qt's picture code go through Into, which refuses them
// then with a bad_alloc of its own, and the job ends with the reason. Readers and writers are
// made one at a time under a lock of the program's (MakeHandler), so that no second thread waits
// inside Qt's lock while the first fails in it.
//
// Memory that ran out is never damage nor a fault of the program: whatever catches a failure to
// tell it as either passes a bad_alloc on, and the job that started the work says
// NoMemoryText().
namespace claOutOfMemory {

// Whether a bad_alloc came out of a library in this process (for good once it did).
bool InLibrary();
// Whether memory ran out anywhere in this process: in a library, in the program's own work, or as
// RoomFor found too little of it. Libraries that run short may not survive their own teardown
// (fontconfig, Qt's font database), so a process about to end leaves without it then.
bool RanShort();
// Notes that memory ran out in the program's own work (a bad_alloc caught to end a job).
void NoteShort();
// Memory that ran short where the program found it out, outside any library: no lock of a
// library is held then.
class Short : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "not enough memory"; }
};
// Notes it, and throws Short.
[[noreturn]] void ThrowShort();
// Notes that a bad_alloc came out of a library: InLibrary and RanShort hold from now on, and the
// reaction runs, on the noting thread.
void NoteInLibrary();
// What the process does the moment a bad_alloc came out of a library (the command line ends the
// run there); null: nothing but the note. Async-signal-safe code only: other threads may be
// stuck in the library meanwhile. Main thread, before the work starts.
void SetReaction(void (*reaction)());
// Throws std::bad_alloc once InLibrary holds.
void Check();

// `work`, a call into a library, refused once InLibrary holds; a bad_alloc out of it is noted
// (NoteInLibrary) and passes on. One the program's own code in `work` threw (Short) passes on
// alone.
template <typename Work>
decltype(auto) Into(Work&& work) {
  Check();
  try {
    return std::forward<Work>(work)();
  } catch (const Short&) {
    throw;
  } catch (const std::bad_alloc&) {
    NoteInLibrary();
    throw;
  }
}

// The fresh address space a call into the font code must find: Qt's font database and fontconfig
// beneath it take their memory in pieces of their own (a font file mapped whole, a fallback list
// over every installed font) and crash when one of them is refused, so they are entered only with
// this much to spare (the configuration's first reading as any later font's).
inline constexpr size_t kFontRoom = size_t(24) << 20;
// `work`, a call into the font code: as Into, asked only with kFontRoom to be had, and Short
// (noted) without. Every call of the program into Qt's text measuring, shaping and drawing goes
// through claGraphics::Fonts, which is this.
template <typename Work>
decltype(auto) IntoFonts(Work&& work);

// Whether `bytes` of fresh address space can be had now (a library that takes its memory from
// the system in pieces of its own: fontconfig).
bool RoomFor(size_t bytes);
// Throws std::bad_alloc (noted as RanShort) when `bytes` of a block the allocator takes fresh
// from the system cannot be had now: asked before a picture of a known size is decoded or
// encoded, since a failed allocation inside the decoder may not come back.
void Require(size_t bytes);
// Qt makes its record of a thread the first time the thread meets Qt, and a failed allocation
// there takes the process down as it unwinds (QtCore's thread and object records): a thread the
// program starts makes the record first, once the room for it was had (the program's own objects
// of the thread need no record: claThreadLocals). False, with nothing made, when there was none:
// the thread then leaves its share of the work to the others. The calling thread's.
bool ThreadReadyForQt();

// The bytes a picture of `width` x `height` pixels takes at four bytes a pixel, 0 for none.
size_t PictureBytes(qint64 width, qint64 height);

// `picture`, which Qt made from what it had (a source that is there, a size that fits): a null
// one is memory that ran short, thrown as std::bad_alloc (noted as RanShort). Qt answers a failed
// allocation of pixels with a null picture, which would otherwise go on as an empty one.
QImage Made(QImage picture);

// Makes the handler of `reader` (or `writer`), under the program's lock and through Into. The
// reader and writer then decode and encode without Qt's lock.
void MakeHandler(QImageReader& reader);
void MakeHandler(QImageWriter& writer);

// "Not enough memory", with what to do, in the user's language (a job's end, the build's sheet).
QString NoMemoryText();
// The same as the explanation under a build's message.
QString NoMemoryExplanation();

template <typename Work>
decltype(auto) IntoFonts(Work&& work) {
  Check();
  if (!RoomFor(kFontRoom)) ThrowShort();
  return Into(std::forward<Work>(work));
}

}  // namespace claOutOfMemory
