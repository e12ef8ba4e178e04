#pragma once

// What a link button needs of a link value: editing it in the modal link dialog. The link value
// object (claLink) provides it; the button knows nothing else of links.
class claLinkDialogService {
 public:
  virtual ~claLinkDialogService() = default;
  // Opens the link dialog on the held link value; true when the user confirmed it and the edited
  // value is now held, false (value unchanged) when the dialog was left any other way.
  virtual bool Edit() = 0;
};
