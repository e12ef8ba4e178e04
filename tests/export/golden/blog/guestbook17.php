<?php
// The guestbook of one area of the site. The page includes it at the area's place (after changing
// into this folder) to show the entries and the form; the forms post to it directly. Visitors sign
// it; the owner, logged in with the site's admin password (its hash is written here), answers and
// deletes entries, every owner post carrying the session's token. Visitors' texts are escaped
// wherever they are shown, and every post and the stored guestbook have bounds.
error_reporting(E_ALL);
ini_set('display_errors', '0');
require_once dirname(__DIR__) . '/serverKit/store.php';
require_once dirname(__DIR__) . '/serverKit/mail.php';

$svg = array(
  'source' => 'guestbook',
  'support' => 'support/',
  'passwordHash' => '$2y$10$S0A1z5OxA.kgTdqqc.Ibw.pXbllqRIXKdj0kwZ2K1kVHQ..BWEKbS',
  'showLogin' => true,
  'replies' => true,
  'dateFormat' => 'd.m.Y \'\\',
  'script' => 'guestbook17',
  'fontClass' => 'guestbookFontStyle4a36b57cbb8892a6',
  'linkClass' => 'guestbookLinkStylebeb37df7624f68c0',
  'color' => '#000000',
  'paddingClass' => 'guestbook9a6f1a4072996684',
  'captchaKey' => '6LePublicSiteKey_0123456789',
  'captchaSecret' => '6LeCaptchaSecret_9876543210',
  'captchaTheme' => 'light',
  'fieldClass' => 'formElement7c688d7498278c4a',
  'textAreaClass' => 'formElementbdbe5ec57a875d95',
  'checkboxClass' => 'formElement82c88257b377b853',
  'buttonClass' => 'buttonLink8e3b4d84c2ab6013',
  'verifyUrl' => 'https://www.google.com/recaptcha/api/siteverify',
  'charset' => 'utf-8',
  'siteName' => 'example.com',
);
$svgText = array(
  'login' => 'It\'s "quoted" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>
line <b>two</b> & more',
  'logout' => 'Log out',
  'buttonComment' => 'It\'s "quoted" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>
line <b>two</b> & more',
  'buttonAnswer' => 'Answer',
  'deleteComment' => 'Delete entry',
  'commentName' => 'It\'s "quoted" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>
line <b>two</b> & more',
  'commentEmail' => 'E-mail address',
  'commentMessage' => 'Message',
  'error' => 'It\'s "quoted" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>
line <b>two</b> & more',
  'deleteQuestion' => 'Do you really want to delete this entry?',
  'nameDate' => 'It\'s "quoted" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>
line <b>two</b> & more',
  'captchaCaption' => 'Robot & \'you\'?',
);

// Bounds of one post and of the stored guestbook; past them nothing is stored. The limits of
// posts, of addresses and of the stored bytes are the site's, in serverKit/limits.php.
const SVG_MAX_POST = 65536;       // bytes of one request
const SVG_MAX_NAME = 100;
const SVG_MAX_EMAIL = 254;
const SVG_MAX_MESSAGE = 5000;
const SVG_MAX_ENTRIES = 5000;
const SVG_SHOWN = 20;             // entries on one page of the guestbook

function svg_h($text) {
  return htmlspecialchars((string)$text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}
function svg_store_name() {
  global $svg;
  return 'guestbook_' . $svg['source'];
}
function svg_action_url() {
  global $svg;
  return $svg['support'] . 'guestbook/' . $svg['script'] . '.php';
}
function svg_date($time) {
  global $svg;
  return date($svg['dateFormat'] !== '' ? $svg['dateFormat'] : 'Y-m-d', (int)$time);
}
function svg_int_param($source, $name) {
  return isset($source[$name]) && is_string($source[$name]) && preg_match('/^[0-9]{1,9}$/D', $source[$name]) ? (int)$source[$name] : 0;
}
function svg_hidden($owner) {
  $fields = '<input type="hidden" name="back" value="' . svg_h(isset($_SERVER['REQUEST_URI']) ? (string)$_SERVER['REQUEST_URI'] : '') . '">';
  if ($owner) $fields .= '<input type="hidden" name="token" value="' . svg_h(sv_token()) . '">';
  return $fields;
}
function svg_button($action, $label, $fields, $question) {
  global $svg;
  $out = '<form method="post" accept-charset="utf-8" action="' . svg_h(svg_action_url()) . '" class="guestbookInline"' . ($question !== '' ? ' data-question="' . svg_h($question) . '"' : '') . '>';
  $out .= svg_hidden(true) . '<input type="hidden" name="action" value="' . svg_h($action) . '">';
  foreach ($fields as $k => $v) $out .= '<input type="hidden" name="' . svg_h($k) . '" value="' . svg_h($v) . '">';
  return $out . '<button type="submit" class="' . svg_h($svg['buttonClass']) . '">' . svg_h($label) . '</button></form>';
}
function svg_fits($data) {
  $json = json_encode($data, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE);
  return $json !== false && strlen($json) <= sv_limit('guestbookBytes') ? true : 'full';
}
// The owner has no mail address in the guestbook: what they must know goes to the server's PHP
// error log, once a day for each condition.
function svg_tell_owner($kind, $text) {
  global $svg;
  sv_tell_owner_once($kind . '_' . $svg['source'], function () use ($text) { return sv_log_to_owner($text); });
}

function svg_handle_post() {
  global $svg, $svgText;
  $back = '/';
  if (isset($_POST['back']) && is_string($_POST['back']) && preg_match('#^/[^\s\\\\]{0,500}$#D', $_POST['back']) && strpos($_POST['back'], '//') !== 0) $back = $_POST['back'];
  // What the visitor typed comes back with every refusal of their entry, in the form to send it
  // again once the cause is gone.
  $again = '';
  $fail = function ($status, $message = null) use ($back, $svg, $svgText, &$again) {
    sv_message_page($status, 'utf-8', $message !== null ? $message : $svgText['error'], $back, $svgText['buttonComment'], $again, $svg['siteName']);
    exit;
  };
  // Why a store refused: a folder PHP cannot write is the server's fault, not the visitor's.
  $stored = function ($result, $missing = 404) use ($fail) {
    if ($result === true) return;
    if ($result === 'missing') $fail($missing, sv_text('GuestbookEntryMissing'));
    if ($result === 'full') $fail(507, sv_text('GuestbookFull'));
    $fail(503, sv_text('CannotStore'));
  };
  $length = isset($_SERVER['CONTENT_LENGTH']) ? (int)$_SERVER['CONTENT_LENGTH'] : 0;
  if ($length > SVG_MAX_POST || (empty($_POST) && $length > 0)) $fail(413, sv_text('GuestbookTooLarge'));
  if (isset($_POST['action']) && !is_string($_POST['action'])) $fail(400, sv_text('Malformed'));
  $action = isset($_POST['action']) ? $_POST['action'] : '';
  if (!sv_prepare_saved()) { sv_cannot_store_page('utf-8', $back, $svgText['buttonComment']); exit; }
  $store = svg_store_name();
  $empty = array('next' => 1, 'entries' => array());

  if ($action === 'sign') {
    if (sv_trap_sprung()) $fail(400, sv_text('EntryNotTaken'));
    $name = sv_posted('name', SVG_MAX_NAME, false);
    $email = sv_posted('email', SVG_MAX_EMAIL, false);
    $text = sv_posted('message', SVG_MAX_MESSAGE, true);
    if ($name === null || $email === null || $text === null) $fail(400, sv_text('FieldTooLong'));
    $again = svg_sign_form($name, $email, $text, $back);
    if (trim($name) === '' || trim($text) === '') $fail(400);
    if ($email !== '' && !sv_is_address($email)) $fail(400, sv_text('NotAnAddress'));
    // The stamp and the limits first, spending nothing: a post they refuse costs no question of
    // the captcha's service.
    $stamp = isset($_POST['svStamp']) ? $_POST['svStamp'] : '';
    $gate = sv_admit($svg['script'], $stamp, 'guestbook', strlen($name) + strlen($email) + strlen($text), false);
    if ($gate === 'ok' && $svg['captchaSecret'] !== '') {
      $gate = sv_captcha_check($svg['script'], $stamp, 'guestbook', strlen($name) + strlen($email) + strlen($text), $svg['verifyUrl'], $svg['captchaSecret'],
                               isset($_POST['g-recaptcha-response']) ? $_POST['g-recaptcha-response'] : '', $busy);
      if ($gate === 'busy') $fail(503, sv_outside_busy_text(sv_outside_refusal()));
      if ($gate === 'wrong') $fail(400, sv_text('CaptchaFailed'));
    }
    if ($gate === 'ok') $gate = sv_admit($svg['script'], $stamp, 'guestbook', strlen($name) + strlen($email) + strlen($text));
    if ($gate === 'address' || $gate === 'bytes') {
      $window = sv_admit_refusal('guestbook', $gate, $wait, strlen($name) + strlen($email) + strlen($text));
      $fail(429, sv_text($gate === 'bytes' ? 'StoreBytesAddress' : 'GuestbookAddress', sv_window_within($window), sv_retry_after($wait)));
    }
    if ($gate === 'none') {
      header('Retry-After: 3600');
      $fail(503, sv_text('GuestbookCannotSign'));
    }
    if ($gate === 'site') {
      $window = sv_admit_refusal('guestbook', $gate, $wait, strlen($name) + strlen($email) + strlen($text));
      svg_tell_owner('guestbookEntries', 'The guestbook "' . $svg['source'] . '" took as many entries this hour as the site takes at most ('
          . sv_limit('siteGuestbookEntries') . ' an hour, ' . sv_limit('siteGuestbookEntriesDay') . ' a day); until the hour or day'
          . ' is over visitors cannot sign it. Raise \'siteGuestbookEntries\' and \'siteGuestbookEntriesDay\' in'
          . ' support/serverKit/limits.php if your visitors sign that often.');
      $fail(503, sv_text('GuestbookNoMoreEntries', sv_window_within($window), sv_retry_after($wait)));
    }
    if ($gate === 'store') $fail(503, sv_text('CannotStore'));
    if ($gate !== 'ok') $fail(400, trim(sv_stamp_reason($gate) . ' ' . sv_text('GuestbookSignAgain')));
    $result = sv_update($store, $empty, function (&$data) use ($name, $email, $text) {
      if (!isset($data['next']) || !is_int($data['next'])) $data['next'] = 1;
      if (!isset($data['entries']) || !is_array($data['entries'])) $data['entries'] = array();
      // A full guestbook takes no more entries: every entry stays until the owner deletes it.
      if (count($data['entries']) >= SVG_MAX_ENTRIES) return 'full';
      $data['entries'][] = array('id' => $data['next']++, 'name' => trim($name), 'email' => trim($email), 'text' => trim($text), 'date' => time(), 'answer' => '');
      return svg_fits($data);
    });
    // An entry that is not kept spends none of the visitor's allowance.
    if ($result !== true) sv_admit_undo('guestbook', strlen($name) + strlen($email) + strlen($text));
    if ($result === 'full') {
      svg_tell_owner('guestbookFull', 'The guestbook "' . $svg['source'] . '" is full (' . SVG_MAX_ENTRIES . ' entries or '
          . sv_limit('guestbookBytes') . ' bytes) and takes no more entries. Log in on its page and delete the entries you no'
          . ' longer need: all of a day, or all since a day, at once.');
      $fail(507, sv_text('GuestbookFull'));
    }
    $stored($result);
    header('Location: ' . $back . '#' . $svg['script'], true, 303);
    exit;
  }

  if (!sv_session()) $fail(500, sv_text('NoSession'));
  if (!sv_token_ok()) $fail(403, sv_text('GuestbookPageOld'));
  if ($action === 'login') {
    if (!sv_flood_ok($store, 'login', sv_limit('ownerLoginTries'), sv_limit('ownerLoginWindow'))) {
      $fail(429, sv_text('LoginTries', sv_retry_after(sv_flood_wait($store, 'login', sv_limit('ownerLoginTries'), sv_limit('ownerLoginWindow')))));
    }
    if (!sv_login($svg['script'], $svg['passwordHash'], isset($_POST['password']) ? $_POST['password'] : '')) { usleep(300000); $fail(403, sv_text('WrongPassword')); }
    header('Location: ' . preg_replace('/[?&]admin=1\b/', '', $back), true, 303);
    exit;
  }
  if (!sv_is_admin($svg['script'])) $fail(403, sv_text('LogInFirst'));
  $id = svg_int_param($_POST, 'entry');
  switch ($action) {
    case 'logout':
      sv_logout($svg['script']);
      break;
    case 'answer':
      if (!$svg['replies']) $fail(403, sv_text('GuestbookNoAnswers'));
      $text = sv_posted('message', SVG_MAX_MESSAGE, true);
      if ($text === null) $fail(400, sv_text('FieldTooLong'));
      $result = sv_update($store, $empty, function (&$data) use ($id, $text) {
        foreach ($data['entries'] as $k => $e) if ($e['id'] === $id) { $data['entries'][$k]['answer'] = trim($text); return svg_fits($data); }
        return 'missing';
      });
      $stored($result);
      break;
    case 'delete':
      $result = sv_update($store, $empty, function (&$data) use ($id) {
        foreach ($data['entries'] as $k => $e) if ($e['id'] === $id) { array_splice($data['entries'], $k, 1); return true; }
        return 'missing';
      });
      $stored($result);
      break;
    case 'deleteDay':
    case 'deleteSince':
      // Many entries at once, as a flood leaves them: all of one day, or all from a day on, by
      // the server's calendar.
      $day = isset($_POST['day']) && is_string($_POST['day']) ? $_POST['day'] : '';
      if (!preg_match('/^([0-9]{4})-([0-9]{2})-([0-9]{2})$/D', $day, $m) || !checkdate((int)$m[2], (int)$m[3], (int)$m[1])) {
        $fail(400, sv_text('DayFormat'));
      }
      $since = $action === 'deleteSince';
      $result = sv_update($store, $empty, function (&$data) use ($day, $since) {
        if (!isset($data['entries']) || !is_array($data['entries'])) return true;
        $data['entries'] = array_values(array_filter($data['entries'], function ($e) use ($day, $since) {
          $on = date('Y-m-d', is_array($e) && isset($e['date']) ? (int)$e['date'] : 0);
          return $since ? strcmp($on, $day) < 0 : $on !== $day;
        }));
        return true;
      });
      $stored($result);
      break;
    default:
      $fail(400, sv_text('Malformed'));
  }
  header('Location: ' . $back, true, 303);
  exit;
}
// The visitor's entry as they typed it, in the form that sends it again with a new stamp.
function svg_sign_form($name, $email, $text, $back) {
  global $svg, $svgText;
  $id = $svg['script'] . 'Again';
  $out = '<form method="post" accept-charset="utf-8" action="' . svg_h(svg_action_url()) . '" class="guestbookForm" id="' . svg_h($id) . '">'
    . '<input type="hidden" name="back" value="' . svg_h($back) . '"><input type="hidden" name="action" value="sign">' . sv_visitor_fields($svg['script']);
  $out .= '<p><label for="' . svg_h($id) . 'n">' . svg_h($svgText['commentName']) . '</label> <input type="text" id="' . svg_h($id) . 'n" name="name" maxlength="' . SVG_MAX_NAME . '" required value="' . svg_h($name) . '"></p>';
  $out .= '<p><label for="' . svg_h($id) . 'e">' . svg_h($svgText['commentEmail']) . '</label> <input type="email" id="' . svg_h($id) . 'e" name="email" maxlength="' . SVG_MAX_EMAIL . '" value="' . svg_h($email) . '"></p>';
  $out .= '<p><label for="' . svg_h($id) . 'm">' . svg_h($svgText['commentMessage']) . '</label><br><textarea id="' . svg_h($id) . 'm" name="message" rows="6" cols="50" maxlength="' . SVG_MAX_MESSAGE . '" required>' . svg_h($text) . '</textarea></p>';
  return $out . '<p><button type="submit">' . svg_h($svgText['buttonComment']) . "</button></p></form>\n";
}
// The owner's removal of many entries at once.
function svg_bulk_delete_form() {
  global $svg, $svgText;
  $id = $svg['script'] . 'Bulk';
  return '<form method="post" accept-charset="utf-8" action="' . svg_h(svg_action_url()) . '" class="guestbookBulk" data-question="' . svg_h($svgText['deleteQuestion']) . '">'
    . svg_hidden(true) . '<label for="' . svg_h($id) . '">' . svg_h(sv_text('BulkDay')) . '</label> <input type="date" id="' . svg_h($id) . '" name="day" required value="' . svg_h(date('Y-m-d')) . '"> '
    . '<button type="submit" name="action" value="deleteDay" class="' . svg_h($svg['buttonClass']) . '">' . svg_h(sv_text('BulkDeleteEntriesDay')) . '</button> '
    . '<button type="submit" name="action" value="deleteSince" class="' . svg_h($svg['buttonClass']) . '">' . svg_h(sv_text('BulkDeleteEntriesSince')) . '</button></form>';
}
function svg_render() {
  global $svg, $svgText;
  $owner = sv_is_admin($svg['script']);
  $data = sv_read(svg_store_name(), array('next' => 1, 'entries' => array()));
  $entries = isset($data['entries']) && is_array($data['entries']) ? array_reverse($data['entries']) : array();
  $out = '<div class="guestbook ' . svg_h($svg['paddingClass']) . ' ' . svg_h($svg['fontClass']) . '" id="' . svg_h($svg['script']) . '">';
  if ($owner) {
    $out .= '<div class="guestbookAdmin">' . svg_button('logout', $svgText['logout'], array(), '') . svg_bulk_delete_form() . '</div>';
  } elseif ($svg['showLogin'] || (isset($_GET['admin']) && $_GET['admin'] === '1')) {
    $out .= '<details class="guestbookLogin"' . (isset($_GET['admin']) ? ' open' : '') . '><summary class="adminLogin button enabled" title="' . svg_h($svgText['login']) . '">' . svg_h($svgText['login']) . '</summary>';
    $out .= '<form method="post" accept-charset="utf-8" action="' . svg_h(svg_action_url()) . '">' . svg_hidden(true) . '<input type="hidden" name="action" value="login">';
    $out .= '<input type="password" name="password" autocomplete="current-password" required aria-label="' . svg_h($svgText['login']) . '" class="' . svg_h($svg['fieldClass']) . '">';
    $out .= '<button type="submit" class="' . svg_h($svg['buttonClass']) . '">' . svg_h($svgText['login']) . '</button></form></details>';
  }
  $id = $svg['script'] . 'Form';
  $out .= '<form method="post" accept-charset="utf-8" action="' . svg_h(svg_action_url()) . '" class="guestbookForm" id="' . svg_h($id) . '">' . svg_hidden(false) . '<input type="hidden" name="action" value="sign">' . sv_visitor_fields($svg['script']);
  $out .= '<label for="' . svg_h($id) . 'n">' . svg_h($svgText['commentName']) . '</label><input type="text" id="' . svg_h($id) . 'n" name="name" maxlength="' . SVG_MAX_NAME . '" required class="' . svg_h($svg['fieldClass']) . '">';
  $out .= '<label for="' . svg_h($id) . 'e">' . svg_h($svgText['commentEmail']) . '</label><input type="email" id="' . svg_h($id) . 'e" name="email" maxlength="' . SVG_MAX_EMAIL . '" class="' . svg_h($svg['fieldClass']) . '">';
  $out .= '<label for="' . svg_h($id) . 'm">' . svg_h($svgText['commentMessage']) . '</label><textarea id="' . svg_h($id) . 'm" name="message" rows="4" maxlength="' . SVG_MAX_MESSAGE . '" required class="' . svg_h($svg['textAreaClass']) . '"></textarea>';
  if ($svg['captchaKey'] !== '') $out .= '<p>' . svg_h($svgText['captchaCaption']) . '</p><div class="g-recaptcha" data-sitekey="' . svg_h($svg['captchaKey']) . '" data-theme="' . svg_h($svg['captchaTheme']) . '"></div>';
  $out .= '<button type="submit" class="' . svg_h($svg['buttonClass']) . '">' . svg_h($svgText['buttonComment']) . '</button></form>';
  $page = max(1, svg_int_param($_GET, 'guestbookpage'));
  foreach (array_slice($entries, ($page - 1) * SVG_SHOWN, SVG_SHOWN) as $e) {
    if (!is_array($e) || !isset($e['id'])) continue;
    $out .= '<div class="guestbookEntry" id="guestbookEntry' . (int)$e['id'] . '"><p class="guestbookHead"><bdi>' . svg_h($e['name']) . '</bdi> ' . svg_h($svgText['nameDate']) . ' ' . svg_h(svg_date($e['date'])) . '</p>';
    $out .= '<p class="guestbookText">' . nl2br(svg_h($e['text'])) . '</p>';
    if ((string)$e['answer'] !== '') $out .= '<p class="guestbookAnswer">' . nl2br(svg_h($e['answer'])) . '</p>';
    if ($owner) {
      if ($svg['replies']) {
        $out .= '<form method="post" accept-charset="utf-8" action="' . svg_h(svg_action_url()) . '" class="guestbookAnswerForm">' . svg_hidden(true) . '<input type="hidden" name="action" value="answer"><input type="hidden" name="entry" value="' . (int)$e['id'] . '">';
        $out .= '<textarea name="message" rows="2" maxlength="' . SVG_MAX_MESSAGE . '" aria-label="' . svg_h($svgText['buttonAnswer']) . '" class="' . svg_h($svg['textAreaClass']) . '">' . svg_h($e['answer']) . '</textarea><button type="submit" class="' . svg_h($svg['buttonClass']) . '">' . svg_h($svgText['buttonAnswer']) . '</button></form>';
      }
      $out .= svg_button('delete', $svgText['deleteComment'], array('entry' => $e['id']), $svgText['deleteQuestion']);
    }
    $out .= '</div>';
  }
  if (count($entries) > $page * SVG_SHOWN) $out .= '<p class="guestbookMore"><a href="?guestbookpage=' . ($page + 1) . '" class="' . svg_h($svg['linkClass']) . '">&#8594;</a></p>';
  // The script and its data are UTF-8; a page in another encoding gets every other character as a
  // numeric reference.
  echo $svg['charset'] === 'utf-8' ? $out . '</div>' : sv_ascii_html($out . '</div>');
}

$svgDirect = isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__;
if (!$svgDirect) {
  svg_render();
} elseif (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST') {
  svg_handle_post();
} else {
  http_response_code(404);
}
