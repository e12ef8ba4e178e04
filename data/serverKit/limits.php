<?php
// Every limit of what one visitor (by address; an IPv6 address by its /64) and the whole site may
// ask of the site's scripts. Change a number to change its limit; the scripts keep their defaults
// for anything missing here.
//
// Each limit of one address is at most a fifth of the site's cap in the same hour or day, so that
// no one address, and no few, can use up what the site gives everyone: raise a cap and its
// address limits together.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}
return array(
  // The hour and the day every limit below counts in, in seconds.
  'hourSeconds' => 3600, 'daySeconds' => 86400,
  // Per address in an hour and a day | for the whole site in an hour and a day.
  'formPosts' => 10, 'formPostsDay' => 40, 'siteFormMails' => 100, 'siteFormMailsDay' => 500,
  'orderPosts' => 5, 'orderPostsDay' => 20, 'siteOrders' => 100, 'siteOrdersDay' => 500,
  // Copies of orders to customers: an address gets one with each of its orders.
  'siteCustomerCopies' => 30, 'siteCustomerCopiesDay' => 150,
  'guestbookPosts' => 10, 'guestbookPostsDay' => 30, 'siteGuestbookEntries' => 100, 'siteGuestbookEntriesDay' => 500,
  'commentPosts' => 10, 'commentPostsDay' => 30, 'siteBlogComments' => 100, 'siteBlogCommentsDay' => 500,
  // Share counts the site has not kept, which it asks the networks.
  'shareMisses' => 60, 'shareMissesDay' => 200, 'siteShareMisses' => 300, 'siteShareMissesDay' => 2000,
  // Misses that ask the networks at once (each holds one of the server's workers while it asks),
  // the seconds one miss may take for all its networks together, and the seconds a page whose
  // networks gave no count keeps its answer before it is asked again.
  'shareMissesAtOnce' => 2, 'shareMissSeconds' => 5, 'shareRetrySeconds' => 60,
  // Requests for a page never counted that wait at once for its lookup, and how long after the
  // lookup began they wait at most (milliseconds); every other request is answered at once.
  'shareWaitersAtOnce' => 8, 'shareWaitMilliseconds' => 500,
  // Bytes of visitors' files that all the site's forms together may keep on the server at once.
  'siteUploadBytes' => 2147483648,
  // The files each form takes, by its script, follow from the form's settings (its upload fields
  // and the days it keeps files), and the build writes them here: bytes of one file ('file') and
  // of one post's files ('post'); what one address may send in an hour, a day and over the keep
  // time ('hour', 'day', 'kept' over 'keptSeconds'); what all visitors may send in an hour and a
  // day ('siteHour', 'siteDay'); and the room of the form's kept files ('room'). One post at its
  // largest fits an address's hour, and the caps and the room hold ten addresses' worth.
  'formUploads' => array(),
  // Bytes one address may add to guestbooks and blog comments in a day.
  'addressStoreBytes' => 262144,
  // Bytes a guestbook keeps; bytes of a blog's own entries and, apart, of its visitors' comments.
  'guestbookBytes' => 20000000, 'blogEntryBytes' => 12000000, 'blogCommentBytes' => 8000000,
  // Wrong passwords per address: of a protected page, and of a guestbook's or blog's owner.
  'loginTries' => 5, 'loginWindow' => 900,
  'ownerLoginTries' => 10, 'ownerLoginWindow' => 900,
  // Tries the site makes again, for any visitor, of mails to the shop's owner that did not go (a
  // payment that came, a full mailbox), in the site's hour and day, whoever's request tries them.
  'ownerMailRetries' => 60, 'ownerMailRetriesDay' => 300,
  // The site's open matters (a payment PayPal holds as pending, a mail to the owner that did not
  // go, a notice the owner is due) are each tried again on their own schedule, after the page of
  // whichever visitor's request comes by: first after 'matterRetrySeconds', then twice as long
  // after each try, up to 'matterRetryMostSeconds'; one request tries 'mattersPerRequest' of them
  // at most, and 'mattersAtOnce' requests of the whole site do so at once. A mail the owner's mail
  // server refuses for good (a 5xx) is tried 'ownerMailRefusals' times, then the owner is told of
  // it by a short notice instead, and the order keeps it; a mail the server puts off (a 4xx, as
  // greylisting answers) is tried again until it goes. A customer's own page (a return from
  // PayPal) tries the owner's mail of it first, waiting on the mail server 'ownerMailPageSeconds'
  // at most. Once 'matterDeaths' tries of a matter in a row were ended by PHP before they were done
  // (an error, the memory limit, a worker the server ended), the owner is told once.
  'matterRetrySeconds' => 60, 'matterRetryMostSeconds' => 3600, 'mattersPerRequest' => 2, 'mattersAtOnce' => 1,
  'ownerMailRefusals' => 5, 'ownerMailPageSeconds' => 4, 'matterDeaths' => 3,
  // Where nothing can follow a page (PHP as plain CGI without pcntl_fork and posix_setsid), each
  // page follows at most one due matter before it, for at most 'matterPageSeconds'. A list of
  // matters that cannot be read is kept aside once; the 'mattersAsideKept' newest copies of each
  // list are kept, none older than 'mattersAsideDays'.
  'matterPageSeconds' => 5, 'mattersAsideKept' => 5, 'mattersAsideDays' => 30,
  // Returns from PayPal per address.
  'paypalReturns' => 20, 'paypalReturnWindow' => 3600,
  // The seconds one request to PayPal may take in all, however slowly PayPal answers; the
  // customer's page waits on it.
  'paypalSeconds' => 15,
  // The seconds one visitor's request may wait on outside services in all (the captcha check, the
  // mail server, PayPal), below the 30 to 60 seconds after which hosts end a request; and how many
  // requests wait at once on each service, and on all together (each holds one of the server's
  // workers while it waits): any other request is told at once when to try again.
  'requestSeconds' => 25, 'captchaAtOnce' => 2, 'mailAtOnce' => 2, 'paypalAtOnce' => 2, 'outsideAtOnce' => 3,
  // Seconds a person takes at least to fill a form, and how long a shown form may be sent, once.
  'minSeconds' => 3,
  'stampSeconds' => 7200,
);
