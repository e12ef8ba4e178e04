<?php
// Limits of what one visitor (by address; an IPv6 address by its /64) and the whole site may ask
// of the site's scripts. Change a number to change its limit; the scripts keep their defaults for
// anything missing here.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}
return array(
  'formPosts' => 10, 'formWindow' => 3600,
  'orderPosts' => 5, 'orderWindow' => 3600,
  'loginTries' => 5, 'loginWindow' => 900,
  'minSeconds' => 3,
  'stampSeconds' => 7200,
  // Forms shown to one address (each carries a stamp that lets it be sent once), per hour.
  'stamps' => 300, 'stampWindow' => 3600,
  // For the whole site, whoever asks: per hour, and the bytes of visitors' files kept at once.
  'siteFormMails' => 100, 'siteOrders' => 100, 'siteCustomerCopies' => 30,
  'siteGuestbookEntries' => 100, 'siteBlogComments' => 100,
  'siteUploadBytes' => 104857600, 'addressUploadBytes' => 20971520,
  // Share counts the site has not kept, which it asks the networks: per address and minute, and
  // for the whole site per hour.
  'shareMisses' => 10, 'siteShareMisses' => 300,
);
