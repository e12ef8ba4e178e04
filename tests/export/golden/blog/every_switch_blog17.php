<?php
// The blog of one area of the site. The page includes it at the area's place (after changing into
// this folder) to show the entries; the forms post to it directly, and it answers the feed at
// "?rss=1" and the signed cancel links of its newsletter. The owner writes after logging in with
// the site's admin password, whose hash the build wrote here; every owner post carries the
// session's token. Visitors' texts are escaped wherever they are shown, the owner's entry HTML
// is kept to an allow-list, and every post and stored file has a bound.
error_reporting(E_ALL);
ini_set('display_errors', '0');
require_once dirname(__DIR__) . '/serverKit/store.php';
require_once dirname(__DIR__) . '/serverKit/mail.php';
require_once dirname(__DIR__) . '/serverKit/later.php';

$svb = array(
  'name' => 'Notes & "News" <of> it\'s',
  'description' => 'It\'s "quoted" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>
line <b>two</b> & more',
  'pageUrl' => 'https://example.com/',
  'source' => 'news-2024_a',
  'support' => 'support/',
  'passwordHash' => '$2y$10$te2MqFEjpLIBtcakAuB7fuRXfJKXuddS2Wp8WFDXpZj.kP0Xi02Jy',
  'showEntries' => 5,
  'feedEntries' => 10,
  'retina' => false,
  'pictureWidth' => 500,
  'pictureHeight' => 500,
  'jpegQuality' => 50,
  'showLogin' => true,
  'comments' => true,
  'replies' => true,
  'dateFormat' => 'd.m.Y \'\\ H:i',
  'script' => 'blog17',
  'fontClass' => 'blogFontStyle4a36b57cbb8892a6',
  'teaserClass' => 'blogTeaserFontStyle4a36b57cbb8892a6',
  'linkClass' => 'blogLinkStylebeb37df7624f68c0',
  'headlineLinkClass' => 'blogH1Style9a83b5c0531daa9b',
  'color' => '#000000',
  'headlineClass' => 'blogH1FontStylee292bd8f27646b9a',
  'teaser' => true,
  'rss' => true,
  'functions' => true,
  'paddingClass' => 'blog9a6f1a4072996684',
  'width' => 570,
  'captchaKey' => '6LePublicSiteKey_0123456789',
  'captchaSecret' => '6LeCaptchaSecret_9876543210',
  'captchaTheme' => 'dark',
  'newsletter' => true,
  'sender' => 'news@example.com',
  'subject' => 'Grüße \' \\ news',
  'smtpServer' => 'smtp.example.com:587\'; system(\'id\'); //',
  'smtpUser' => 'us\'er  RCPT TO:<x@y>',
  'smtpPassword' => 'Smtp-Pa\'ss\\word-7',
  'charset' => 'utf-8',
  'supportUrl' => 'https://example.com/support/',
  'category' => 'Trips \' \\ <x>',
  'verifyUrl' => 'https://www.google.com/recaptcha/api/siteverify',
  'siteName' => 'example.com',
);
$svbText = array(
  'postedCategoryDate' => 'Posted in',
  'postedDate' => 'Posted on',
  'addEntry' => 'It\'s "quoted" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>
line <b>two</b> & more',
  'editEntry' => 'Edit entry',
  'deleteEntry' => 'Delete entry',
  'saveEntry' => 'Save entry',
  'login' => 'Log in',
  'logout' => 'Log out',
  'oneComment' => '1 comment',
  'comments' => 'comments',
  'buttonComment' => 'Write a comment',
  'buttonAnswer' => 'Answer',
  'deleteComment' => 'Delete comment',
  'loadMore' => 'Load more entries',
  'commentName' => 'Name',
  'commentEmail' => 'E-mail address',
  'commentMessage' => 'Message',
  'error' => 'Please fill in every field.',
  'deleteEntryQuestion' => 'Do you really want to delete this entry?',
  'deleteCommentQuestion' => 'Do you really want to delete this comment?',
  'linkAddress' => 'Link address:',
  'bold' => 'Bold',
  'italic' => 'Italic',
  'underline' => 'Underline',
  'strike' => 'Strike through',
  'left' => 'Align left',
  'center' => 'Centre',
  'right' => 'Align right',
  'justify' => 'Justify',
  'ul' => 'Bulleted list',
  'ol' => 'Numbered list',
  'image' => 'Picture',
  'link' => 'Link',
  'placeholderText' => 'Your text',
  'placeholderHeadline' => 'Headline',
  'placeholderTeaser' => 'Teaser',
  'placeholderCategory' => 'Category',
  'placeholderDate' => 'Date',
  'commentNameDate' => 'wrote <on>
  twice',
  'captchaCaption' => 'Please confirm that you are not a robot',
  'recipients' => 'Recipients',
  'showRecipients' => 'Show recipients',
  'deleteAddress' => 'Delete address',
  'sendQuestion' => 'Send the newsletter to all recipients now?',
  'deleteAddressQuestion' => 'Do you really want to delete this address?',
  'cancel1' => 'You receive this newsletter because you subscribed to it.',
  'cancel2' => 'To cancel your subscription, follow this link:',
  'cancelLink' => 'Cancel subscription',
  'alreadyCancelled' => 'This subscription was already cancelled.',
  'send' => 'Send newsletter',
  'sent' => 'The newsletter was sent.',
  'invisible' => 'Invisible',
);

// Bounds of what one post and the stored blog may hold; past them nothing is stored.
const SVB_MAX_VISITOR_POST = 65536;     // bytes of a comment's request
const SVB_MAX_OWNER_POST = 33554432;    // bytes of an entry's request, pictures included
const SVB_MAX_NAME = 100;
const SVB_MAX_EMAIL = 254;
const SVB_MAX_COMMENT = 5000;
const SVB_MAX_TITLE = 300;
const SVB_MAX_TEASER = 2000;
const SVB_MAX_CATEGORY = 100;
const SVB_MAX_HTML = 200000;
const SVB_MAX_PICTURES = 6;             // per entry
const SVB_MAX_ENTRIES = 2000;
const SVB_MAX_COMMENTS = 500;           // per entry, answers included
// The limits of comments, of addresses and of the stored bytes (the owner's entries and the
// visitors' comments each have their own room) are the site's, in serverKit/limits.php.

function svb_h($text) {
  return htmlspecialchars((string)$text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}
function svb_store_name() {
  global $svb;
  return 'blog_' . $svb['source'];
}
function svb_data() {
  $data = sv_read(svb_store_name(), array('next' => 1, 'entries' => array()));
  if (!isset($data['entries']) || !is_array($data['entries'])) $data['entries'] = array();
  if (!isset($data['next']) || !is_int($data['next'])) $data['next'] = 1;
  return $data;
}
// The entries a visitor may see, newest first, within the blog's category when it has one.
function svb_entries($data, $admin) {
  global $svb;
  $list = array();
  foreach ($data['entries'] as $e) {
    if (!is_array($e) || !isset($e['id'])) continue;
    if (!$admin && !empty($e['hidden'])) continue;
    if ($svb['category'] !== '' && (string)$e['category'] !== $svb['category']) continue;
    $list[] = $e;
  }
  usort($list, function ($a, $b) { return $b['date'] <=> $a['date'] ?: $b['id'] <=> $a['id']; });
  return $list;
}
function svb_find(&$data, $id) {
  foreach ($data['entries'] as $k => $e) if (isset($e['id']) && $e['id'] === $id) return $k;
  return -1;
}
function svb_action_url() {
  global $svb;
  return $svb['support'] . 'blog/' . $svb['script'] . '.php';
}
function svb_date($time) {
  global $svb;
  return date($svb['dateFormat'] !== '' ? $svb['dateFormat'] : 'Y-m-d', (int)$time);
}
function svb_count_comments($e) {
  $n = 0;
  foreach (isset($e['comments']) ? $e['comments'] : array() as $c) $n += 1 + count(isset($c['replies']) ? $c['replies'] : array());
  return $n;
}
function svb_int_param($source, $name) {
  return isset($source[$name]) && is_string($source[$name]) && preg_match('/^[0-9]{1,9}$/D', $source[$name]) ? (int)$source[$name] : 0;
}
function svb_hidden($admin) {
  $fields = '<input type="hidden" name="back" value="' . svb_h(isset($_SERVER['REQUEST_URI']) ? (string)$_SERVER['REQUEST_URI'] : '') . '">';
  if ($admin) $fields .= '<input type="hidden" name="token" value="' . svb_h(sv_token()) . '">';
  return $fields;
}
function svb_button($action, $label, $fields, $question, $class) {
  $out = '<form method="post" accept-charset="utf-8" action="' . svb_h(svb_action_url()) . '" class="blogInline"' . ($question !== '' ? ' data-question="' . svb_h($question) . '"' : '') . '>';
  $out .= svb_hidden(true) . '<input type="hidden" name="action" value="' . svb_h($action) . '">';
  foreach ($fields as $k => $v) $out .= '<input type="hidden" name="' . svb_h($k) . '" value="' . svb_h($v) . '">';
  return $out . '<button type="submit" class="' . svb_h($class) . '">' . svb_h($label) . '</button></form>';
}
function svb_picture_url($file) {
  global $svb;
  return $svb['support'] . 'saved/' . rawurlencode($file);
}

function svb_comment_form($entryId, $parent, $label) {
  global $svb, $svbText;
  $id = 'blogComment' . $entryId . '_' . $parent;
  $out = '<form method="post" accept-charset="utf-8" action="' . svb_h(svb_action_url()) . '" class="blogCommentForm" id="' . $id . '">';
  $out .= svb_hidden(false) . '<input type="hidden" name="action" value="comment">' . sv_visitor_fields($svb['script']);
  $out .= '<input type="hidden" name="entry" value="' . $entryId . '"><input type="hidden" name="parent" value="' . $parent . '">';
  $out .= '<label for="' . $id . 'n">' . svb_h($svbText['commentName']) . '</label><input type="text" id="' . $id . 'n" name="name" maxlength="' . SVB_MAX_NAME . '" required>';
  $out .= '<label for="' . $id . 'e">' . svb_h($svbText['commentEmail']) . '</label><input type="email" id="' . $id . 'e" name="email" maxlength="' . SVB_MAX_EMAIL . '">';
  $out .= '<label for="' . $id . 'm">' . svb_h($svbText['commentMessage']) . '</label><textarea id="' . $id . 'm" name="message" rows="4" maxlength="' . SVB_MAX_COMMENT . '" required></textarea>';
  if ($svb['captchaKey'] !== '') {
    $out .= '<p class="blogCaptchaCaption">' . svb_h($svbText['captchaCaption']) . '</p><div class="g-recaptcha" data-sitekey="' . svb_h($svb['captchaKey']) . '" data-theme="' . svb_h($svb['captchaTheme']) . '"></div>';
  }
  return $out . '<button type="submit" class="blogButton">' . svb_h($label) . '</button></form>';
}

function svb_render_comments($e, $admin) {
  global $svb, $svbText;
  $out = '<div class="blogComments">';
  foreach (isset($e['comments']) ? $e['comments'] : array() as $c) {
    $out .= '<div class="blogComment" id="comment' . (int)$c['id'] . '"><p class="blogCommentHead"><bdi>' . svb_h($c['name']) . '</bdi> ' . svb_h($svbText['commentNameDate']) . ' ' . svb_h(svb_date($c['date'])) . '</p>';
    $out .= '<p class="blogCommentText">' . nl2br(svb_h($c['text'])) . '</p>';
    if ($admin) $out .= svb_button('deleteComment', $svbText['deleteComment'], array('entry' => $e['id'], 'comment' => $c['id']), $svbText['deleteCommentQuestion'], 'blogDelete');
    foreach (isset($c['replies']) ? $c['replies'] : array() as $r) {
      $out .= '<div class="blogReply" id="comment' . (int)$r['id'] . '"><p class="blogCommentHead"><bdi>' . svb_h($r['name']) . '</bdi> ' . svb_h($svbText['commentNameDate']) . ' ' . svb_h(svb_date($r['date'])) . '</p>';
      $out .= '<p class="blogCommentText">' . nl2br(svb_h($r['text'])) . '</p>';
      if ($admin) $out .= svb_button('deleteComment', $svbText['deleteComment'], array('entry' => $e['id'], 'comment' => $r['id']), $svbText['deleteCommentQuestion'], 'blogDelete');
      $out .= '</div>';
    }
    if ($svb['replies']) $out .= '<details class="blogAnswer"><summary>' . svb_h($svbText['buttonAnswer']) . '</summary>' . svb_comment_form($e['id'], (int)$c['id'], $svbText['buttonAnswer']) . '</details>';
    $out .= '</div>';
  }
  $out .= '<details class="blogWrite"><summary>' . svb_h($svbText['buttonComment']) . '</summary>' . svb_comment_form($e['id'], 0, $svbText['buttonComment']) . '</details>';
  return $out . '</div>';
}

function svb_render_entry($e, $full, $admin) {
  global $svb, $svbText;
  $out = '<article class="blogEntry" id="entry' . (int)$e['id'] . '">';
  $title = svb_h($e['title']);
  $link = '?entry=' . (int)$e['id'];
  $out .= '<h2 class="' . svb_h($svb['headlineClass']) . '">' . ($svb['functions'] && !$full ? '<a href="' . $link . '" class="' . svb_h($svb['headlineLinkClass']) . '">' . $title . '</a>' : $title) . '</h2>';
  $posted = (string)$e['category'] !== ''
    ? svb_h($svbText['postedCategoryDate']) . ' <a href="?category=' . rawurlencode($e['category']) . '" class="' . svb_h($svb['linkClass']) . '">' . svb_h($e['category']) . '</a> ' . svb_h(svb_date($e['date']))
    : svb_h($svbText['postedDate']) . ' ' . svb_h(svb_date($e['date']));
  $out .= '<p class="blogPosted">' . $posted . (!empty($e['hidden']) ? ' <span class="blogInvisible">' . svb_h($svbText['invisible']) . '</span>' : '') . '</p>';
  if ($svb['teaser'] && (string)$e['teaser'] !== '') $out .= '<p class="blogTeaser ' . svb_h($svb['teaserClass']) . '">' . nl2br(svb_h($e['teaser'])) . '</p>';
  if ($full || !$svb['functions']) {
    // The cleaned HTML writes every link as '<a href=': the blog's link style goes onto each.
    $out .= '<div class="blogText">' . str_replace('<a href=', '<a class="' . svb_h($svb['linkClass']) . '" href=', sv_clean_html($e['html'])) . '</div>';
    foreach (isset($e['pictures']) ? $e['pictures'] : array() as $p) {
      $out .= '<p class="blogPicture"><img src="' . svb_h(svb_picture_url($p['file'])) . '" alt="" width="' . (int)($svb['retina'] ? $p['width'] / 2 : $p['width']) . '"></p>';
    }
  }
  $count = svb_count_comments($e);
  if ($svb['comments']) {
    if ($full || !$svb['functions']) $out .= svb_render_comments($e, $admin);
    else $out .= '<p class="blogCount"><a href="' . $link . '#entry' . (int)$e['id'] . '" class="' . svb_h($svb['linkClass']) . '">' . ($count === 1 ? svb_h($svbText['oneComment']) : $count . ' ' . svb_h($svbText['comments'])) . '</a></p>';
  }
  if ($admin) {
    $out .= '<div class="blogOwner"><a href="?edit=' . (int)$e['id'] . '" class="blogEdit">' . svb_h($svbText['editEntry']) . '</a> ';
    $out .= svb_button('delete', $svbText['deleteEntry'], array('entry' => $e['id']), $svbText['deleteEntryQuestion'], 'blogDelete');
    if ($svb['newsletter']) $out .= ' ' . svb_button('newsletter', $svbText['send'], array('entry' => $e['id']), $svbText['sendQuestion'], 'blogSend');
    $out .= '</div>';
  }
  return $out . '</article>';
}

function svb_editor($e) {
  global $svb, $svbText;
  $out = '<form method="post" accept-charset="utf-8" action="' . svb_h(svb_action_url()) . '" enctype="multipart/form-data" class="blogEditor">';
  $out .= svb_hidden(true) . '<input type="hidden" name="action" value="save"><input type="hidden" name="entry" value="' . ($e ? (int)$e['id'] : 0) . '">';
  $value = function ($k) use ($e) { return $e ? svb_h($e[$k]) : ''; };
  $out .= '<input type="text" name="title" maxlength="' . SVB_MAX_TITLE . '" required aria-label="' . svb_h($svbText['placeholderHeadline']) . '" placeholder="' . svb_h($svbText['placeholderHeadline']) . '" value="' . $value('title') . '">';
  if ($svb['teaser']) $out .= '<textarea name="teaser" rows="2" maxlength="' . SVB_MAX_TEASER . '" aria-label="' . svb_h($svbText['placeholderTeaser']) . '" placeholder="' . svb_h($svbText['placeholderTeaser']) . '">' . $value('teaser') . '</textarea>';
  $out .= '<input type="text" name="category" maxlength="' . SVB_MAX_CATEGORY . '" aria-label="' . svb_h($svbText['placeholderCategory']) . '" placeholder="' . svb_h($svbText['placeholderCategory']) . '" value="' . ($e ? $value('category') : svb_h($svb['category'])) . '">';
  $out .= '<input type="text" name="date" maxlength="40" aria-label="' . svb_h($svbText['placeholderDate']) . '" placeholder="' . svb_h($svbText['placeholderDate']) . '" value="' . ($e ? svb_h(date('Y-m-d H:i', (int)$e['date'])) : '') . '">';
  $tools = array('bold' => 'B', 'italic' => 'I', 'underline' => 'U', 'strikeThrough' => 'S', 'justifyLeft' => '&#8676;', 'justifyCenter' => '&#8596;',
    'justifyRight' => '&#8677;', 'justifyFull' => '&#8801;', 'insertUnorderedList' => '&#8226;', 'insertOrderedList' => '1.', 'createLink' => '&#128279;');
  $names = array('bold' => 'bold', 'italic' => 'italic', 'underline' => 'underline', 'strikeThrough' => 'strike', 'justifyLeft' => 'left', 'justifyCenter' => 'center',
    'justifyRight' => 'right', 'justifyFull' => 'justify', 'insertUnorderedList' => 'ul', 'insertOrderedList' => 'ol', 'createLink' => 'link');
  $out .= '<div class="blogTools" data-link-question="' . svb_h($svbText['linkAddress']) . '">';
  foreach ($tools as $command => $sign) $out .= '<button type="button" data-command="' . $command . '" title="' . svb_h($svbText[$names[$command]]) . '">' . $sign . '</button>';
  $out .= '</div>';
  $out .= '<textarea name="html" rows="10" class="blogHtml" maxlength="' . SVB_MAX_HTML . '" aria-label="' . svb_h($svbText['placeholderText']) . '" placeholder="' . svb_h($svbText['placeholderText']) . '">' . ($e ? svb_h(sv_clean_html($e['html'])) : '') . '</textarea>';
  $out .= '<label class="blogFileLabel">' . svb_h($svbText['image']) . ' <input type="file" name="pictures[]" accept="image/jpeg,image/png,image/gif" multiple></label>';
  $out .= '<label class="blogCheck"><input type="checkbox" name="hidden" value="1"' . ($e && !empty($e['hidden']) ? ' checked' : '') . '> ' . svb_h($svbText['invisible']) . '</label>';
  return $out . '<button type="submit" class="blogButton">' . svb_h($svbText['saveEntry']) . '</button></form>';
}

// The sign-ups of the newsletter form that shares this blog's data source.
function svb_recipients() {
  global $svb;
  $path = sv_saved_folder() . '/newsletter_' . $svb['source'] . '.php';
  $lines = is_file($path) ? file($path, FILE_IGNORE_NEW_LINES | FILE_SKIP_EMPTY_LINES) : array();
  $list = array();
  foreach (is_array($lines) ? array_slice($lines, 1) : array() as $line) {
    $entry = json_decode((string)base64_decode($line, true), true);
    if (!is_array($entry)) continue;
    foreach ($entry as $k => $v) {
      if ($k !== 'date' && is_string($v) && sv_is_address(trim($v))) { $list[strtolower(trim($v))] = trim($v); break; }
    }
  }
  return array_values($list);
}
// Removes an address from the sign-ups in place, under the lock the form's sign-up takes too.
function svb_remove_recipient($address) {
  global $svb;
  $path = sv_saved_folder() . '/newsletter_' . $svb['source'] . '.php';
  if (!is_file($path)) return false;
  $file = @fopen($path, 'r+');
  if (!$file || !flock($file, LOCK_EX)) return false;
  $lines = explode("\n", stream_get_contents($file));
  $kept = array();
  $removed = false;
  foreach ($lines as $i => $line) {
    if ($i > 0 && $line !== '') {
      $entry = json_decode((string)base64_decode($line, true), true);
      $match = false;
      if (is_array($entry)) foreach ($entry as $k => $v) if ($k !== 'date' && is_string($v) && strcasecmp(trim($v), $address) === 0) $match = true;
      if ($match) { $removed = true; continue; }
    }
    $kept[] = $line;
  }
  if ($removed) {
    $text = implode("\n", $kept);
    ftruncate($file, 0);
    rewind($file);
    fwrite($file, $text);
    fflush($file);
  }
  flock($file, LOCK_UN);
  fclose($file);
  return $removed;
}
function svb_cancel_link($address) {
  global $svb;
  $signature = hash_hmac('sha256', 'cancel|' . strtolower($address), sv_secret(svb_store_name()));
  return $svb['supportUrl'] . 'blog/' . $svb['script'] . '.php?cancel=' . sv_base64url($address) . '&sig=' . $signature;
}

function svb_send_newsletter($entry) {
  global $svb, $svbText;
  if (!sv_is_address($svb['sender'])) return -1;
  $template = (string)@file_get_contents(__DIR__ . '/htmlEmailTemplate.htm');
  $link = $svb['pageUrl'] . '?entry=' . (int)$entry['id'];
  $content = '<h1><a href="' . sv_html($link) . '">' . sv_html($entry['title']) . '</a></h1>';
  if ((string)$entry['teaser'] !== '') $content .= '<p class="teaser">' . nl2br(sv_html($entry['teaser'])) . '</p>';
  $content .= sv_clean_html($entry['html']);
  $sent = 0;
  foreach (svb_recipients() as $to) {
    $cancel = '<p>' . sv_html($svbText['cancel1']) . '<br>' . sv_html($svbText['cancel2']) . ' <a href="' . sv_html(svb_cancel_link($to)) . '">' . sv_html($svbText['cancelLink']) . '</a></p>';
    $body = strtr($template, array('<!--svTitle-->' => sv_html($svb['subject']), '<!--svContent-->' => $content, '<!--svCancel-->' => $cancel));
    $body = str_replace("\n", "\r\n", str_replace(array("\r\n", "\r"), "\n", $body));
    $headers = 'From: ' . $svb['sender'] . "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit"
      . "\r\nList-Unsubscribe: <" . svb_cancel_link($to) . '>';
    $subject = sv_header_text($svb['subject'] . ': ' . $entry['title']);
    // The owner's own request, one conversation after another: no visitor's share of the mail
    // server's places, nor a visitor's deadline, which would cut a long list in the middle.
    $ok = $svb['smtpServer'] !== ''
      ? sv_smtp_session($svb['smtpServer'], $svb['smtpUser'], $svb['smtpPassword'], $svb['sender'], $to, 'To: ' . $to . "\r\nSubject: " . $subject . "\r\n" . $headers, $body, SV_SMTP_SECONDS, $why)
      : mail($to, $subject, $body, $headers);
    if ($ok) $sent++;
  }
  return $sent;
}

function svb_feed() {
  global $svb;
  $x = function ($t) { return htmlspecialchars((string)$t, ENT_XML1 | ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8'); };
  header('Content-Type: application/rss+xml; charset=utf-8');
  header('X-Content-Type-Options: nosniff');
  echo "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n";
  echo '<title>' . $x($svb['name']) . "</title>\n<link>" . $x($svb['pageUrl']) . "</link>\n<description>" . $x($svb['description']) . "</description>\n";
  foreach (array_slice(svb_entries(svb_data(), false), 0, max(0, $svb['feedEntries'])) as $e) {
    $link = $svb['pageUrl'] . '?entry=' . (int)$e['id'];
    $text = (string)$e['teaser'] !== '' ? $e['teaser'] : trim(html_entity_decode(strip_tags(sv_clean_html($e['html'])), ENT_QUOTES | ENT_HTML5, 'UTF-8'));
    echo "<item>\n<title>" . $x($e['title']) . "</title>\n<link>" . $x($link) . "</link>\n<guid isPermaLink=\"false\">" . $x($svb['script'] . '-' . (int)$e['id']) . "</guid>\n";
    echo '<pubDate>' . gmdate('D, d M Y H:i:s', (int)$e['date']) . " +0000</pubDate>\n";
    if ((string)$e['category'] !== '') echo '<category>' . $x($e['category']) . "</category>\n";
    echo '<description>' . $x($text) . "</description>\n</item>\n";
  }
  echo "</channel>\n</rss>\n";
}

// A post to the script itself: checked, carried out, and answered with the way back to the page.
function svb_handle_post() {
  global $svb, $svbText;
  $back = sv_path_of($svb['pageUrl']);
  if (isset($_POST['back']) && is_string($_POST['back']) && preg_match('#^/[^\s\\\\]{0,500}$#D', $_POST['back']) && strpos($_POST['back'], '//') !== 0) $back = $_POST['back'];
  // What the visitor typed comes back with every refusal of their comment, in the form to send it
  // again once the cause is gone.
  $again = '';
  $fail = function ($status, $message) use ($back, $svb, &$again) { sv_message_page($status, 'utf-8', $message, $back, $svb['name'], $again, $svb['siteName']); exit; };
  if (isset($_POST['action']) && !is_string($_POST['action'])) $fail(400, sv_text('Malformed'));
  $action = isset($_POST['action']) ? $_POST['action'] : '';
  $length = isset($_SERVER['CONTENT_LENGTH']) ? (int)$_SERVER['CONTENT_LENGTH'] : 0;
  $visitor = $action === 'comment';
  if ($length > ($visitor ? SVB_MAX_VISITOR_POST : SVB_MAX_OWNER_POST) || (empty($_POST) && $length > 0)) {
    $fail(413, sv_text('BlogTooLarge'));
  }
  if (!sv_prepare_saved()) { sv_cannot_store_page('utf-8', $back, $svb['name']); exit; }
  $store = svb_store_name();

  if ($visitor) {
    if (!$svb['comments']) $fail(403, sv_text('BlogNoComments'));
    if (sv_trap_sprung()) $fail(400, sv_text('CommentNotTaken'));
    $entryId = svb_int_param($_POST, 'entry');
    $parent = svb_int_param($_POST, 'parent');
    $name = sv_posted('name', SVB_MAX_NAME, false);
    $email = sv_posted('email', SVB_MAX_EMAIL, false);
    $text = sv_posted('message', SVB_MAX_COMMENT, true);
    if ($name === null || $email === null || $text === null) $fail(400, sv_text('FieldTooLong'));
    $again = svb_again_form($entryId, $parent, $name, $email, $text, $back);
    if ($parent > 0 && !$svb['replies']) $fail(403, sv_text('BlogNoAnswers'));
    if (trim($name) === '' || trim($text) === '') $fail(400, $svbText['error']);
    if ($email !== '' && !sv_is_address($email)) $fail(400, sv_text('NotAnAddress'));
    // The stamp and the limits first, spending nothing: a post they refuse costs no question of
    // the captcha's service.
    $stamp = isset($_POST['svStamp']) ? $_POST['svStamp'] : '';
    $gate = sv_admit($svb['script'], $stamp, 'comment', strlen($name) + strlen($email) + strlen($text), false);
    if ($gate === 'ok' && $svb['captchaSecret'] !== '') {
      $gate = sv_captcha_check($svb['script'], $stamp, 'comment', strlen($name) + strlen($email) + strlen($text), $svb['verifyUrl'], $svb['captchaSecret'],
                               isset($_POST['g-recaptcha-response']) ? $_POST['g-recaptcha-response'] : '', $busy);
      if ($gate === 'busy') $fail(503, sv_outside_busy_text(sv_outside_refusal()));
      if ($gate === 'wrong') $fail(400, sv_text('CaptchaFailed'));
    }
    if ($gate === 'ok') $gate = sv_admit($svb['script'], $stamp, 'comment', strlen($name) + strlen($email) + strlen($text));
    if ($gate === 'address' || $gate === 'bytes') {
      $window = sv_admit_refusal('comment', $gate, $wait, strlen($name) + strlen($email) + strlen($text));
      $fail(429, sv_text($gate === 'bytes' ? 'StoreBytesAddress' : 'BlogCommentsAddress', sv_window_within($window), sv_retry_after($wait)));
    }
    if ($gate === 'none') {
      header('Retry-After: 3600');
      $fail(503, sv_text('BlogCannotComment'));
    }
    if ($gate === 'site') {
      $window = sv_admit_refusal('comment', $gate, $wait, strlen($name) + strlen($email) + strlen($text));
      svb_tell_owner('blogComments');
      $fail(503, sv_text('BlogNoMoreComments', sv_window_within($window), sv_retry_after($wait)));
    }
    if ($gate === 'store') $fail(503, sv_text('CannotStore'));
    if ($gate !== 'ok') $fail(400, trim(sv_stamp_reason($gate) . ' ' . sv_text('BlogCommentAgain')));
    $result = sv_update($store, array('next' => 1, 'entries' => array()), function (&$data) use ($entryId, $parent, $name, $email, $text) {
      if (!isset($data['next']) || !is_int($data['next'])) $data['next'] = 1;
      $k = svb_find($data, $entryId);
      if ($k < 0 || !empty($data['entries'][$k]['hidden'])) return 'missing';
      // An entry full of comments, or a blog full of bytes, takes no more comments: every comment
      // stays until the owner deletes it.
      if (svb_count_comments($data['entries'][$k]) >= SVB_MAX_COMMENTS) return 'entryFull';
      $comment = array('id' => $data['next']++, 'name' => trim($name), 'email' => $email, 'text' => trim($text), 'date' => time());
      if ($parent > 0) {
        $placed = false;
        foreach ($data['entries'][$k]['comments'] as $i => $c) {
          if ($c['id'] === $parent) { $data['entries'][$k]['comments'][$i]['replies'][] = $comment; $placed = true; break; }
        }
        if (!$placed) return 'missing';
      } else {
        $comment['replies'] = array();
        $data['entries'][$k]['comments'][] = $comment;
      }
      return svb_fits($data, 'comments');
    });
    // A comment that is not kept spends none of the visitor's allowance.
    if ($result !== true) sv_admit_undo('comment', strlen($name) + strlen($email) + strlen($text));
    if ($result === 'missing') $fail(404, sv_text('BlogEntryGone'));
    if ($result === 'entryFull' || $result === 'full') {
      svb_tell_owner('blogFull');
      // Which room is full: this entry's count of comments, or the bytes the blog keeps for all
      // comments; neither frees by itself, only when the owner deletes comments.
      $fail(507, $result === 'entryFull' ? sv_text('BlogEntryFull', (string)SVB_MAX_COMMENTS) : sv_text('BlogCommentsFull'));
    }
    if ($result !== true) $fail(503, sv_text('CannotStore'));
    header('Location: ' . $back . '#entry' . $entryId, true, 303);
    exit;
  }

  if (!sv_session()) $fail(500, sv_text('NoSession'));
  if (!sv_token_ok()) $fail(403, sv_text('BlogPageOld'));
  if ($action === 'login') {
    if (!sv_flood_ok($store, 'login', sv_limit('ownerLoginTries'), sv_limit('ownerLoginWindow'))) {
      $fail(429, sv_text('LoginTries', sv_retry_after(sv_flood_wait($store, 'login', sv_limit('ownerLoginTries'), sv_limit('ownerLoginWindow')))));
    }
    if (!sv_login($svb['script'], $svb['passwordHash'], isset($_POST['password']) ? $_POST['password'] : '')) { usleep(300000); $fail(403, sv_text('WrongPassword')); }
    header('Location: ' . preg_replace('/[?&]admin=1\b/', '', $back), true, 303);
    exit;
  }
  if (!sv_is_admin($svb['script'])) $fail(403, sv_text('LogInFirst'));
  $entryId = svb_int_param($_POST, 'entry');
  switch ($action) {
    case 'logout':
      sv_logout($svb['script']);
      break;
    case 'save':
      $title = sv_posted('title', SVB_MAX_TITLE, false);
      $teaser = sv_posted('teaser', SVB_MAX_TEASER, true);
      $category = sv_posted('category', SVB_MAX_CATEGORY, false);
      $date = sv_posted('date', 40, false);
      $html = sv_posted('html', SVB_MAX_HTML, true);
      if ($title === null || $teaser === null || $category === null || $date === null || $html === null) $fail(400, sv_text('FieldTooLong'));
      if (trim($title) === '') $fail(400, sv_text('BlogNoTitle'));
      $time = trim($date) === '' ? time() : strtotime($date);
      if ($time === false) $fail(400, sv_text('BlogBadDate'));
      $pictures = array();
      if (isset($_FILES['pictures']['tmp_name']) && is_array($_FILES['pictures']['tmp_name'])) {
        if (count($_FILES['pictures']['tmp_name']) > SVB_MAX_PICTURES) $fail(413, sv_text('BlogTooManyPictures', (string)SVB_MAX_PICTURES));
        foreach ($_FILES['pictures']['tmp_name'] as $i => $tmp) {
          $status = $_FILES['pictures']['error'][$i];
          if ($status === UPLOAD_ERR_NO_FILE) continue;
          if ($status !== UPLOAD_ERR_OK) $fail(413, sv_text('BlogPictureNotReceived'));
          $picture = sv_store_picture($tmp, 'blog_' . $svb['source'] . '_', $svb['pictureWidth'], $svb['pictureHeight'], $svb['jpegQuality']);
          if ($picture === null) $fail(400, sv_text('BlogNotPicture'));
          $pictures[] = $picture;
        }
      }
      $clean = sv_clean_html($html);
      $hidden = isset($_POST['hidden']) && $_POST['hidden'] === '1';
      $result = sv_update($store, array('next' => 1, 'entries' => array()), function (&$data) use ($entryId, $title, $teaser, $category, $time, $clean, $pictures, $hidden) {
        if (!isset($data['next']) || !is_int($data['next'])) $data['next'] = 1;
        if ($entryId > 0) {
          $k = svb_find($data, $entryId);
          if ($k < 0) return 'missing';
          if (count($data['entries'][$k]['pictures']) + count($pictures) > SVB_MAX_PICTURES) return 'pictures';
        } else {
          if (count($data['entries']) >= SVB_MAX_ENTRIES) return 'entries';
          $data['entries'][] = array('id' => $data['next']++, 'pictures' => array(), 'comments' => array());
          $k = count($data['entries']) - 1;
        }
        $e = &$data['entries'][$k];
        $e['title'] = trim($title);
        $e['teaser'] = trim($teaser);
        $e['category'] = trim($category);
        $e['date'] = (int)$time;
        $e['html'] = $clean;
        $e['hidden'] = $hidden;
        $e['pictures'] = array_merge($e['pictures'], $pictures);
        // The reference goes before the measure: a copy of $data would share the referenced
        // entry, and the measure's dropping of its comments would drop them from the blog.
        unset($e);
        return svb_fits($data, 'entries');
      });
      if ($result !== true) {
        foreach ($pictures as $p) @unlink(sv_saved_folder() . '/' . $p['file']);
        if ($result === 'missing') $fail(404, sv_text('BlogEntryMissing'));
        if ($result === 'pictures') $fail(413, sv_text('BlogTooManyPictures', (string)SVB_MAX_PICTURES));
        if ($result === 'entries') $fail(507, sv_text('BlogTooManyEntries', (string)SVB_MAX_ENTRIES));
        if ($result === 'full') $fail(507, sv_text('BlogFull'));
        $fail(503, sv_text('CannotStore'));
      }
      $back = preg_replace('/[?&]edit=[0-9]+/', '', $back);
      break;
    case 'delete':
      $removed = array();
      $result = sv_update($store, array('next' => 1, 'entries' => array()), function (&$data) use ($entryId, &$removed) {
        $k = svb_find($data, $entryId);
        if ($k < 0) return 'missing';
        $removed = $data['entries'][$k]['pictures'];
        array_splice($data['entries'], $k, 1);
        return true;
      });
      if ($result === 'missing') $fail(404, sv_text('BlogEntryMissing'));
      if ($result !== true) $fail(503, sv_text('CannotStore'));
      foreach ($removed as $p) if (is_array($p) && preg_match('/^blog_[A-Za-z0-9_-]+_[0-9a-f]{24}\.(jpg|png)$/D', (string)$p['file'])) @unlink(sv_saved_folder() . '/' . $p['file']);
      $back = sv_path_of($svb['pageUrl']);
      break;
    case 'deleteComment':
      $commentId = svb_int_param($_POST, 'comment');
      $result = sv_update($store, array('next' => 1, 'entries' => array()), function (&$data) use ($entryId, $commentId) {
        $k = svb_find($data, $entryId);
        if ($k < 0) return 'missing';
        foreach ($data['entries'][$k]['comments'] as $i => $c) {
          if ($c['id'] === $commentId) { array_splice($data['entries'][$k]['comments'], $i, 1); return true; }
          foreach ($c['replies'] as $j => $r) {
            if ($r['id'] === $commentId) { array_splice($data['entries'][$k]['comments'][$i]['replies'], $j, 1); return true; }
          }
        }
        return 'missing';
      });
      if ($result === 'missing') $fail(404, sv_text('BlogCommentMissing'));
      if ($result !== true) $fail(503, sv_text('CannotStore'));
      break;
    case 'deleteCommentsDay':
    case 'deleteCommentsSince':
      // Many comments at once, as a flood leaves them: all of one day, or all from a day on, by
      // the server's calendar, answers included.
      $day = isset($_POST['day']) && is_string($_POST['day']) ? $_POST['day'] : '';
      if (!preg_match('/^([0-9]{4})-([0-9]{2})-([0-9]{2})$/D', $day, $m) || !checkdate((int)$m[2], (int)$m[3], (int)$m[1])) {
        $fail(400, sv_text('DayFormat'));
      }
      $since = $action === 'deleteCommentsSince';
      $goes = function ($c) use ($day, $since) {
        $on = date('Y-m-d', is_array($c) && isset($c['date']) ? (int)$c['date'] : 0);
        return $since ? strcmp($on, $day) >= 0 : $on === $day;
      };
      $result = sv_update($store, array('next' => 1, 'entries' => array()), function (&$data) use ($goes) {
        foreach ($data['entries'] as $k => $e) {
          $kept = array();
          foreach (isset($e['comments']) && is_array($e['comments']) ? $e['comments'] : array() as $c) {
            if ($goes($c)) continue;
            if (isset($c['replies']) && is_array($c['replies'])) $c['replies'] = array_values(array_filter($c['replies'], function ($r) use ($goes) { return !$goes($r); }));
            $kept[] = $c;
          }
          $data['entries'][$k]['comments'] = $kept;
        }
        return true;
      });
      if ($result !== true) $fail(503, sv_text('CannotStore'));
      break;
    case 'newsletter':
      if (!$svb['newsletter']) $fail(403, sv_text('BlogNoNewsletter'));
      $data = svb_data();
      $k = svb_find($data, $entryId);
      if ($k < 0) $fail(404, sv_text('BlogEntryMissing'));
      $sent = svb_send_newsletter($data['entries'][$k]);
      if ($sent < 0) $fail(500, sv_text('BlogNoSender'));
      sv_message_page(200, 'utf-8', $svbText['sent'] . ' (' . $sent . ')', $back, $svb['name']);
      exit;
    case 'deleteRecipient':
      $address = sv_posted('address', SVB_MAX_EMAIL, false);
      if ($address === null || !svb_remove_recipient(trim($address))) $fail(404, sv_text('BlogRecipientMissing'));
      break;
    default:
      $fail(400, sv_text('Malformed'));
  }
  header('Location: ' . $back, true, 303);
  exit;
}
// Tells the owner once a day of each condition (`kind`: 'blogComments', the site's comments are
// used up; 'blogFull', no room for comments), by mail from the blog's sender address where it has
// one, else in the server's PHP error log. The mail is one of the blog's open matters, followed
// after the page by the blog's requests, each try on its own back-off: however the owner's mail
// server behaves, the visitor who met the condition waits for none of it.
function svb_tell_owner($kind) {
  global $svb;
  if (svb_told_today($kind)) return;
  if (!sv_is_address($svb['sender'])) {
    sv_tell_owner_once_now(svb_told_key($kind), function () use ($kind) {
      $notice = svb_notice($kind);
      return $notice !== null && sv_log_to_owner($notice[0] . ': ' . $notice[1]);
    });
    return;
  }
  sv_matter_open(svb_matters(), $kind);
}
function svb_matters() {
  return svb_store_name() . '_matters';
}
function svb_told_key($kind) {
  global $svb;
  return $kind . '_' . $svb['source'];
}
function svb_told_today($kind) {
  $told = sv_read('owner_told', array());
  $at = isset($told[svb_told_key($kind)]) ? $told[svb_told_key($kind)] : null;
  return is_int($at) && $at > time() - 86400 && $at <= time();
}
// The subject and text of the owner's notice `kind`, or null for none the blog knows.
function svb_notice($kind) {
  if ($kind === 'blogComments')
    return array(sv_text('BlogOwnerNoMoreCommentsSubject'),
                 sv_text('BlogOwnerNoMoreComments', sv_limit('siteBlogComments'), sv_limit('siteBlogCommentsDay')) . "\n");
  if ($kind === 'blogFull')
    return array(sv_text('BlogOwnerFullSubject'), sv_text('BlogOwnerFull', SVB_MAX_COMMENTS, sv_limit('blogCommentBytes')) . "\n");
  return null;
}
// Tries the blog's open matter `kind` (sv_matters_follow): its notice goes, once a day.
function svb_matter_run($kind, $entry) {
  global $svb;
  $notice = svb_notice($kind);
  if ($notice === null || svb_told_today($kind)) return 'done';
  list($subject, $text) = $notice;
  $headers = 'From: ' . $svb['sender'] . "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit";
  $body = str_replace("\n", "\r\n", $text);
  $subject = sv_header_text($subject);
  $sent = $svb['smtpServer'] !== ''
    ? sv_smtp_send($svb['smtpServer'], $svb['smtpUser'], $svb['smtpPassword'], $svb['sender'], $svb['sender'],
                   'To: ' . $svb['sender'] . "\r\nSubject: " . $subject . "\r\n" . $headers, $body)
    : @mail($svb['sender'], $subject, $body, $headers);
  if (!$sent) return 'again';
  $key = svb_told_key($kind);
  sv_update('owner_told', array(), function (&$data) use ($key) {
    $data[$key] = time();
    return true;
  });
  return 'done';
}
// Whether the blog may keep $data after a change of `part`: the owner's entries and the visitors'
// comments each have their own room, so that comments never fill the owner's. A change is
// measured by its own part only, so that the other part grown past its room blocks nothing.
function svb_fits($data, $part) {
  $flags = JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE;
  $bytes = 0;
  if ($part === 'comments') {
    foreach ($data['entries'] as $e) {
      if (!is_array($e) || !isset($e['comments'])) continue;
      $text = json_encode($e['comments'], $flags);
      if ($text === false) return 'full';
      $bytes += strlen($text);
    }
  } else {
    foreach ($data['entries'] as $k => $e) if (is_array($e)) unset($data['entries'][$k]['comments']);
    $text = json_encode($data, $flags);
    if ($text === false) return 'full';
    $bytes = strlen($text);
  }
  return $bytes <= sv_limit($part === 'comments' ? 'blogCommentBytes' : 'blogEntryBytes') ? true : 'full';
}

// The visitor's comment as they typed it, in the form that sends it again with a new stamp.
function svb_again_form($entryId, $parent, $name, $email, $text, $back) {
  global $svb, $svbText;
  $id = 'blogAgain';
  $out = '<form method="post" accept-charset="utf-8" action="' . svb_h(svb_action_url()) . '" class="blogCommentForm" id="' . $id . '">'
    . '<input type="hidden" name="back" value="' . svb_h($back) . '"><input type="hidden" name="action" value="comment">' . sv_visitor_fields($svb['script'])
    . '<input type="hidden" name="entry" value="' . (int)$entryId . '"><input type="hidden" name="parent" value="' . (int)$parent . '">';
  $out .= '<p><label for="' . $id . 'n">' . svb_h($svbText['commentName']) . '</label> <input type="text" id="' . $id . 'n" name="name" maxlength="' . SVB_MAX_NAME . '" required value="' . svb_h($name) . '"></p>';
  $out .= '<p><label for="' . $id . 'e">' . svb_h($svbText['commentEmail']) . '</label> <input type="email" id="' . $id . 'e" name="email" maxlength="' . SVB_MAX_EMAIL . '" value="' . svb_h($email) . '"></p>';
  $out .= '<p><label for="' . $id . 'm">' . svb_h($svbText['commentMessage']) . '</label><br><textarea id="' . $id . 'm" name="message" rows="6" cols="50" maxlength="' . SVB_MAX_COMMENT . '" required>' . svb_h($text) . '</textarea></p>';
  return $out . '<p><button type="submit">' . svb_h($svbText['buttonComment']) . "</button></p></form>\n";
}
// The owner's removal of many comments at once.
function svb_bulk_delete_form() {
  global $svbText;
  return '<form method="post" accept-charset="utf-8" action="' . svb_h(svb_action_url()) . '" class="blogInline blogBulk" data-question="' . svb_h($svbText['deleteCommentQuestion']) . '">'
    . svb_hidden(true) . '<label for="blogBulkDay">' . svb_h(sv_text('BulkDay')) . '</label> <input type="date" id="blogBulkDay" name="day" required value="' . svb_h(date('Y-m-d')) . '"> '
    . '<button type="submit" name="action" value="deleteCommentsDay" class="blogDelete">' . svb_h(sv_text('BulkDeleteCommentsDay')) . '</button> '
    . '<button type="submit" name="action" value="deleteCommentsSince" class="blogDelete">' . svb_h(sv_text('BulkDeleteCommentsSince')) . '</button></form>';
}
// The blog at its place in the page.
function svb_render() {
  global $svb, $svbText;
  $admin = sv_is_admin($svb['script']);
  $data = svb_data();
  $out = '<div class="blog ' . svb_h($svb['paddingClass']) . ' ' . svb_h($svb['fontClass']) . '" id="' . svb_h($svb['script']) . '" style="max-width:' . max(0, (int)$svb['width']) . 'px;">';
  if ($admin) {
    $out .= '<div class="blogAdmin">' . svb_button('logout', $svbText['logout'], array(), '', 'blogButton');
    $out .= ' <a href="?edit=0" class="blogButton blogAdd">' . svb_h($svbText['addEntry']) . '</a>';
    if ($svb['comments']) $out .= ' ' . svb_bulk_delete_form();
    if ($svb['newsletter']) {
      $recipients = svb_recipients();
      $out .= ' <a href="?recipients=1" class="blogButton">' . svb_h($svbText['showRecipients']) . '</a> <span class="blogRecipients">' . svb_h($svbText['recipients']) . ': ' . count($recipients) . '</span>';
      if (isset($_GET['recipients'])) {
        $out .= '<ul class="blogRecipientList">';
        foreach ($recipients as $r) $out .= '<li>' . svb_h($r) . ' ' . svb_button('deleteRecipient', $svbText['deleteAddress'], array('address' => $r), $svbText['deleteAddressQuestion'], 'blogDelete') . '</li>';
        $out .= '</ul>';
      }
    }
    $out .= '</div>';
    if (isset($_GET['edit'])) {
      $editId = svb_int_param($_GET, 'edit');
      $k = $editId > 0 ? svb_find($data, $editId) : -1;
      $out .= svb_editor($k >= 0 ? $data['entries'][$k] : null);
    }
  } elseif ($svb['showLogin'] || (isset($_GET['admin']) && $_GET['admin'] === '1')) {
    $out .= '<details class="blogLogin"' . (isset($_GET['admin']) ? ' open' : '') . '><summary class="adminLogin button enabled" title="' . svb_h($svbText['login']) . '">' . svb_h($svbText['login']) . '</summary>';
    $out .= '<form method="post" accept-charset="utf-8" action="' . svb_h(svb_action_url()) . '">' . svb_hidden(true) . '<input type="hidden" name="action" value="login">';
    $out .= '<input type="password" name="password" autocomplete="current-password" required aria-label="' . svb_h($svbText['login']) . '"><button type="submit" class="blogButton">' . svb_h($svbText['login']) . '</button></form></details>';
  }
  $entries = svb_entries($data, $admin);
  $entryId = svb_int_param($_GET, 'entry');
  $filter = isset($_GET['category']) && is_string($_GET['category']) ? $_GET['category'] : '';
  if ($entryId > 0) {
    $shown = array_values(array_filter($entries, function ($e) use ($entryId) { return $e['id'] === $entryId; }));
    foreach ($shown as $e) $out .= svb_render_entry($e, true, $admin);
    if (count($shown) === 0) {
      // An entry removed since (or never there) is told as such, with the status a missing page
      // has; the page's prologue buffers its output, so the status can still be set here.
      if (!headers_sent()) http_response_code(404);
      $out .= '<p class="blogNone">' . svb_h(sv_text('BlogEntryMissing')) . '</p>';
    }
  } else {
    if ($filter !== '') $entries = array_values(array_filter($entries, function ($e) use ($filter) { return (string)$e['category'] === $filter; }));
    $page = max(1, svb_int_param($_GET, 'blogpage'));
    $per = max(1, (int)$svb['showEntries']);
    foreach (array_slice($entries, 0, $page * $per) as $e) $out .= svb_render_entry($e, false, $admin);
    if (count($entries) > $page * $per) {
      $query = '?blogpage=' . ($page + 1) . ($filter !== '' ? '&category=' . rawurlencode($filter) : '');
      $out .= '<p class="blogMore"><a href="' . svb_h($query) . '" class="' . svb_h($svb['linkClass']) . '">' . svb_h($svbText['loadMore']) . '</a></p>';
    }
  }
  // The script and its data are UTF-8; a page in another encoding gets every other character as a
  // numeric reference.
  echo $svb['charset'] === 'utf-8' ? $out . '</div>' : sv_ascii_html($out . '</div>');
}

$svbDirect = isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__;
// Every request made to the blog itself follows its open matters once its page is answered (a
// page that includes the blog is the page's own, and is left as it is).
if ($svbDirect) {
  sv_answer_begin();
  sv_after_answer(sv_matters_follower(svb_matters(), 'svb_matter_run'));
}
if (!$svbDirect) {
  svb_render();
} elseif (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST') {
  svb_handle_post();
} elseif (isset($_GET['rss']) && $_GET['rss'] === '1' && $svb['rss']) {
  svb_feed();
} elseif (isset($_GET['cancel'], $_GET['sig']) && is_string($_GET['sig'])) {
  $address = sv_unbase64url($_GET['cancel']);
  $expected = is_string($address) ? hash_hmac('sha256', 'cancel|' . strtolower($address), sv_secret(svb_store_name())) : '';
  if (!is_string($address) || !sv_is_address($address) || !hash_equals($expected, $_GET['sig'])) {
    sv_message_page(403, 'utf-8', sv_text('BlogBadCancelLink'), sv_path_of($svb['pageUrl']), $svb['name']);
  } else {
    $removed = svb_remove_recipient($address);
    sv_message_page(200, 'utf-8', $removed ? $svbText['cancelLink'] . ': ' . $address : $svbText['alreadyCancelled'], sv_path_of($svb['pageUrl']), $svb['name']);
  }
} else {
  http_response_code(404);
}
