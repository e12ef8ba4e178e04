#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "claPublishSettledOwner.h"
#include "claPublishTransport.h"

// Extra connections that list folders for a walk of the server beside the run's own connection,
// as a far link needs: a listing costs a round trip or two of waiting, and a site of two thousand
// folders listed one after another over one connection waits minutes for them. Each connection
// is a transport of the run's protocol (FTP or SFTP), logged in with what the run's own
// connection settled and asking nobody: the host key accepted there and no other, the passphrase
// given there, the certificate the transport holds.
//
// The queue decides nothing about what a listing means: it lists the folder handed to it on one
// of its free connections and hands the result back as the transport told it. A listing whose
// connection went under it comes back not Connected, and that connection takes no more: the walk
// that handed it out lists the folder again elsewhere or counts it as not seen. A connection the
// server refuses is just one fewer. Nothing is ever written to the server.
//
// Main thread, as the run. The walk's callbacks never come after End or the queue's destruction.
class claPublishListingQueue {
 public:
  // What the queue takes from the run that opens it.
  using Run = claPublishSettled;
  using Listed = std::function<void(const claPublishTransport::Listing&)>;

  claPublishListingQueue(Run run, int connections);
  ~claPublishListingQueue();
  claPublishListingQueue(const claPublishListingQueue&) = delete;
  claPublishListingQueue& operator=(const claPublishListingQueue&) = delete;

  // `free` is called, in an event of its own, whenever a connection is ready for a folder.
  void Start(std::function<void()> free);
  // Lists the folder at `path` (the server's path, "/" last) on a free connection; `done` comes
  // in a later event. False, and nothing asked, when no connection is free.
  bool List(const QString& path, Listed done);
  int Free() const;
  // Connections still logging in or logged in; 0: the walk has only its own connection.
  int Alive() const;
  // Connections that have given at least one listing, and the listings given.
  int Used() const;
  int Listings() const { return mListings; }
  // Says goodbye on every connection; no callback of the walk comes after it.
  void End();
  bool Ended() const { return mEnded; }

 private:
  class Connection;
  void Ready();

  Run mRun;
  std::vector<std::unique_ptr<Connection>> mConnections;
  std::function<void()> mFree;
  int mListings = 0;
  bool mEnded = false;
  // Watched by the queued calls of Ready, which may outlive the queue.
  // Tells a queued step whether the queue still stands. Of a type of its own: a shared_ptr<bool>
  // is made by other libraries too, and the sanitizers' type check of its control block then
  // meets another library's copy.
  struct Standing {};
  std::shared_ptr<Standing> mAlive = std::make_shared<Standing>();
};
