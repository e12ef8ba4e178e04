<?php
// Visit counter of a built site. The page asks for a picture:
//   counter.php?src=<path of the digit strip from the site root>&length=<digits>
// The strip holds the digits 0 to 9 in ten equal cells from the left; any pixels left over after
// the tenth cell are added on the right of the answer, as the page sizes it that way.
//
// The visitor chooses the query, so the strip must be one the build wrote into counter_media.php
// beside this script (a PNG, GIF or JPEG file inside the site's media folder), and small enough
// to decode: its size is read from its header first. Anything else is answered with 400 and
// counts nothing.
const COUNTER_MAX_BYTES = 2097152;
const COUNTER_MAX_PIXELS = 2000000;

function counter_refuse($why, $status = 400) {
  http_response_code($status);
  header('Content-Type: text/plain; charset=utf-8');
  header('Cache-Control: no-store');
  echo $why, "\n";
  exit;
}

$root = dirname(__DIR__);
$settings = __DIR__ . '/counter_media.php';
$setup = is_file($settings) ? include $settings : '';
$mediaName = is_array($setup) && isset($setup['media']) ? $setup['media'] : '';
$strips = is_array($setup) && isset($setup['strips']) && is_array($setup['strips']) ? $setup['strips'] : array();
if (!is_string($mediaName) || $mediaName === '' || strpbrk($mediaName, "/\\\0") !== false) {
  counter_refuse('The counter is not set up.');
}

$src = isset($_GET['src']) && is_string($_GET['src']) ? $_GET['src'] : '';
if ($src === '' || strpos($src, "\0") !== false || $src[0] === '/' || $src[0] === '\\' || preg_match('/^[a-zA-Z]:/', $src)) {
  counter_refuse('No strip inside the site was asked for.');
}
if (!in_array($src, $strips, true)) counter_refuse('That picture is no counter strip of this site.');
$media = realpath($root . '/' . $mediaName);
$strip = realpath($root . '/' . $src);
if ($media === false || $strip === false || strpos($strip, $media . DIRECTORY_SEPARATOR) !== 0 || !is_file($strip)) {
  counter_refuse('The strip is not a file of the media folder.');
}
$info = @getimagesize($strip);
$kinds = array(IMAGETYPE_PNG, IMAGETYPE_GIF, IMAGETYPE_JPEG);
if ($info === false || !in_array($info[2], $kinds, true)) counter_refuse('The strip is not a picture.');
if (filesize($strip) > COUNTER_MAX_BYTES || $info[0] < 1 || $info[1] < 1 || $info[0] * $info[1] > COUNTER_MAX_PIXELS) {
  counter_refuse('The strip is too large.');
}
$picture = @imagecreatefromstring(file_get_contents($strip));
if ($picture === false) counter_refuse('The strip cannot be read.');

$length = isset($_GET['length']) && is_string($_GET['length']) ? intval($_GET['length']) : 4;
$length = max(1, min(10, $length));

// One count per strip file. Reading, raising and writing it happen under one exclusive lock, so
// visits that arrive together are all counted.
// A folder PHP cannot write is the server's fault, not the visitor's: 503, and a line naming the
// folder in the server's PHP error log for the owner, as the site's other scripts do.
$saved = __DIR__ . '/saved';
$unkept = function () use ($saved) {
  error_log("The site's counter cannot write the folder " . $saved . ': visits are not counted until PHP (as the web server\'s user) may write there.');
  header('Retry-After: 3600');
  counter_refuse('The count cannot be kept now.', 503);
};
if (!is_dir($saved) && !@mkdir($saved, 0755, true) && !is_dir($saved)) $unkept();
$name = substr($strip, strlen($media) + 1);
$countFile = $saved . '/counter_' . sha1($name) . '.txt';
$handle = @fopen($countFile, 'c+');
if ($handle === false) $unkept();
if (!flock($handle, LOCK_EX)) counter_refuse('The count cannot be kept now.', 503);
$count = intval(stream_get_contents($handle)) + 1;
rewind($handle);
ftruncate($handle, 0);
fwrite($handle, (string)$count);
fflush($handle);
flock($handle, LOCK_UN);
fclose($handle);

$digits = substr(str_pad((string)$count, $length, '0', STR_PAD_LEFT), -$length);
$width = imagesx($picture);
$height = imagesy($picture);
$cell = intdiv($width, 10);
$rest = $width % 10;
$answer = imagecreatetruecolor(max(1, $length * $cell + $rest), $height);
imagealphablending($answer, false);
imagesavealpha($answer, true);
imagefill($answer, 0, 0, imagecolorallocatealpha($answer, 0, 0, 0, 127));
for ($i = 0; $i < $length; ++$i) {
  imagecopy($answer, $picture, $i * $cell, 0, intval($digits[$i]) * $cell, 0, $cell, $height);
}
if ($rest > 0) imagecopy($answer, $picture, $length * $cell, 0, 10 * $cell, 0, $rest, $height);

header('Content-Type: image/png');
header('Cache-Control: no-store');
imagepng($answer);
