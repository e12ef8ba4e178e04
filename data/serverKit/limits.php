<?php
// Limits of what one visitor may ask of the site's scripts, by address. Change a number to
// change its limit; the scripts keep their defaults for anything missing here.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}
return array(
  'formPosts' => 10, 'formWindow' => 3600,
  'orderPosts' => 5, 'orderWindow' => 3600,
  'loginTries' => 5, 'loginWindow' => 900,
  'minSeconds' => 3,
  'stampSeconds' => 86400,
);
