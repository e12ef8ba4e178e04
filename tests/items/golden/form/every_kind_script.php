<?php
// PHP keeps at most max_file_uploads files of a post and drops the rest before the script runs,
// leaving only its warning: read first, before anything else can replace it.
$sv_startup = error_get_last();
// The mail script of one form of the site. It checks every post against the form's own field
// lists, mails what passed to the address the site's owner set, and shows the form again with the
// visitor's values and the error marks when something is missing or malformed. Nothing a visitor
// posts reaches a mail header other than a checked reply address.
error_reporting(E_ALL);
ini_set('display_errors', '0');
require_once dirname(__DIR__) . '/serverKit/mail.php';
require_once dirname(__DIR__) . '/serverKit/store.php';
require_once dirname(__DIR__) . '/serverKit/later.php';

$sv_recipient = 'owner@example.com';
$sv_subject = 'Message from the website';
$sv_kinds = array('text', 'email', 'text', 'multiline', 'checkbox', 'file', 'select', 'select', 'select');
$sv_names = array('name', 'email', 'secret', 'message', 'agree', 'upload', 'choice0', 'choice1', 'choice2');
$sv_labels = array('Field', 'Field', 'Field', 'Field', 'I agree', 'Field', 'Field', 'Field', 'Field');
$sv_required = array(true, false, false, false, false, false, false, false, false);
$sv_sentAction = 0;
$sv_sent = 'Thank you, your message has been sent.';
$sv_charset = 'utf-8';
$sv_replyField = 'email';
$sv_errorSign = '<span class="formColor9a7a4c7a787b3bd0">! </span>';
$sv_labelClass = 'formLabel98665f328fac8c94';
$sv_captchaSecret = '';
$sv_optIn = false;
$sv_smtpServer = '';
$sv_smtpUser = '';
$sv_smtpPassword = '';
$sv_failure = 'Your message could not be sent. Please try again later.';
$sv_uploadUrl = '';
$sv_keepDays = 30;
$sv_dataSource = '';
$sv_verifyUrl = 'https://www.google.com/recaptcha/api/siteverify';
// Extensions each upload field takes; null: every kind the script can tell by its content.
$sv_accept = array('upload' => array('jpg', 'jpeg', 'png', 'gif', 'webp'));
$sv_head = '';
// The script's own pages are the site's: its name, its address and its start page from here.
$sv_siteName = 'New Page';
$sv_siteAddress = '';
$sv_startPage = '../../';
// The files each upload field takes, by its name.
$sv_fieldFiles = array('upload' => 1);
// The options of each list, popup and radio row, by its name: the value the browser posts => the
// text the visitor saw.
$sv_choiceTexts = array('choice0' => array('a' => 'A', 'b&c' => 'B & C'), 'choice1' => array('a' => 'A', 'b&c' => 'B & C'), 'choice2' => array('a' => 'A', 'b&c' => 'B & C'));
// The consent beside the form's privacy check box, as the visitor read it ('' without one).
$sv_consentText = '';
// Uploads carry the form's name, so each form deletes its own after its own period.
$sv_script = preg_replace('/[^A-Za-z0-9_]/', '', basename(__FILE__, '.php'));
// The limits of the form's files, which follow from its settings (serverKit/limits.php).
$sv_uploads = sv_form_uploads($sv_script);
$sv_latin1 = $sv_charset === 'iso-8859-1';

// The form's open matters (a note for the owner whose mailbox was full), each on its own schedule,
// followed once the page of any request of the form is answered.
function sv_form_matters() {
  global $sv_script;
  return 'form_' . substr($sv_script, 0, 40) . '_matters';
}
// Tries the form's open matter `key` (sv_matters_follow): the note that the owner's mailbox was
// full goes once a mail reaches the owner again.
function sv_form_matter_run($key, $entry) {
  global $sv_siteName;
  // The owner told, once, that the tries of a matter keep ending with their requests.
  if (strncmp($key, '!', 1) === 0) {
    if (!sv_site_ok('ownerMailRetries', 'ownerMailRetries')) return array('wait', 600);
    $what = $key === '!nmailboxFull' ? sv_text('FormOwnerMailboxFullSubject') : sv_text('OwnerMatterOther', substr($key, 1));
    $died = isset($entry['died']) && is_int($entry['died']) ? $entry['died'] : sv_matter_deaths_told();
    return sv_mail_owner(($sv_siteName !== '' ? $sv_siteName : 'Website') . ' - ' . sv_text('OwnerMatterDiedSubject'), sv_text('OwnerMatterDied', $what, $died) . "\n", '', $why) || $why === 'refused' ? 'done' : 'again';
  }
  if ($key !== 'nmailboxFull') return 'done';
  if (!sv_site_ok('ownerMailRetries', 'ownerMailRetries')) return array('wait', 600);
  return sv_mail_owner(sv_text('FormOwnerMailboxFullSubject'), sv_text('FormOwnerMailboxFull', date('Y-m-d H:i', (int)$entry['since'])) . "\n", '')
      ? 'done' : 'again';
}
sv_answer_begin();
sv_after_answer(sv_matters_follower(sv_form_matters(), 'sv_form_matter_run'));

// Bounds: past any of them the post is refused whole; nothing is stored or sent.
const SV_MAX_BODY = 26214400;      // bytes of one request
const SV_MAX_FIELD = 10000;        // characters of a one-line field
const SV_MAX_TEXT = 50000;         // characters of a text area
const SV_MAX_CHOICES = 100;        // options chosen in one selection
const SV_ALLOWED = array(
  'jpg' => 'image/jpeg', 'jpeg' => 'image/jpeg', 'png' => 'image/png', 'gif' => 'image/gif', 'webp' => 'image/webp',
  'pdf' => 'application/pdf', 'txt' => 'text/plain', 'zip' => 'application/zip', 'docx' => 'application/zip',
  'xlsx' => 'application/zip', 'odt' => 'application/zip', 'ods' => 'application/zip',
);

// A Latin-1 site's script holds its texts in Latin-1, and a browser may post in the page's
// encoding; mails and checks work on UTF-8.
function sv_utf8_all($value) {
  if (is_string($value)) return sv_utf8($value);
  if (is_array($value)) { foreach ($value as $k => $v) $value[$k] = sv_utf8_all($v); }
  return $value;
}
if ($sv_latin1) {
  $_POST = sv_utf8_all($_POST);
  $sv_subject = sv_utf8($sv_subject);
  $sv_labels = sv_utf8_all($sv_labels);
  $sv_failure = sv_utf8($sv_failure);
  $sv_siteName = sv_utf8($sv_siteName);
  $sv_consentText = sv_utf8($sv_consentText);
  foreach ($sv_choiceTexts as $sv_n => $sv_options) {
    $sv_utf = array();
    foreach ($sv_options as $sv_v => $sv_t) $sv_utf[sv_utf8((string)$sv_v)] = sv_utf8($sv_t);
    $sv_choiceTexts[$sv_n] = $sv_utf;
  }
}
// A visitor's choice of the list `name` as the mail names it: the text the visitor saw, and the
// value the form posts for it where that differs; a value none of its options has, as it came.
function sv_choice_text($name, $value) {
  global $sv_choiceTexts;
  $options = isset($sv_choiceTexts[$name]) && is_array($sv_choiceTexts[$name]) ? $sv_choiceTexts[$name] : array();
  if (!array_key_exists($value, $options)) return $value;
  $text = (string)$options[$value];
  return $text === $value || $value === '' ? $text : $text . ' (' . $value . ')';
}
// A UTF-8 text for the script's page, whatever its encoding.
function sv_out($text) {
  global $sv_latin1;
  return $sv_latin1 ? sv_ascii_html(sv_html($text)) : sv_html($text);
}

$error = array('privacyOptIn' => '', 'recaptchaField' => '');
foreach ($sv_names as $sv_n) $error[$sv_n] = '';

// The posted text of a one-value field, for showing it again.
function sv_value($name) {
  return isset($_POST[$name]) && is_string($_POST[$name]) ? sv_out($_POST[$name]) : '';
}
function sv_checked($name) {
  return isset($_POST[$name]) && is_string($_POST[$name]) && $_POST[$name] !== '' ? ' checked' : '';
}
// Whether the raw option value was among the visitor's choices.
function sv_chosen($name, $value, $word) {
  global $sv_latin1;
  if (!isset($_POST[$name])) return '';
  if ($sv_latin1) $value = sv_utf8($value);
  $posted = is_array($_POST[$name]) ? $_POST[$name] : array($_POST[$name]);
  foreach ($posted as $p) if (is_string($p) && $p === $value) return ' ' . $word;
  return '';
}
function sv_error($name) {
  global $error;
  return isset($error[$name]) ? $error[$name] : '';
}
// This form's stored uploads of the saved folder; names the script made itself only.
function sv_prune($days) {
  global $sv_script;
  if ($days <= 0) return;
  $folder = sv_saved_folder();
  if (!is_dir($folder)) return;
  $limit = time() - $days * 86400;
  $own = '/^' . preg_quote($sv_script, '/') . '-[0-9a-f]{32}\.[a-z0-9]{1,10}$/';
  foreach (scandir($folder) as $f) {
    if (!preg_match($own, $f)) continue;
    $path = $folder . '/' . $f;
    if (is_file($path) && filemtime($path) < $limit) @unlink($path);
  }
}
// Newsletter sign-ups, one file per data source in the saved folder, which the blog's newsletter
// reads. Each file is PHP that ends at its first line, and the saved folder's guard refuses .php
// files where the server reads .htaccess (PHP is switched off there), so no request shows them.
function sv_store_signup($dataSource, $lines) {
  if (!sv_prepare_saved()) return false;
  $store = sv_saved_folder() . '/newsletter_' . preg_replace('/[^A-Za-z0-9_-]/', '_', substr($dataSource, 0, 64)) . '.php';
  if (!is_file($store) && @file_put_contents($store, SV_GUARD) === false) return false;
  $entry = array('date' => gmdate('c'));
  foreach ($lines as $line) $entry[$line[0]] = $line[1];
  return @file_put_contents($store, base64_encode(json_encode($entry)) . "\n", FILE_APPEND | LOCK_EX) !== false;
}
// The content of an upload matches its extension.
function sv_content_fits($path, $ext) {
  $head = (string)@file_get_contents($path, false, null, 0, 16);
  switch ($ext) {
    case 'jpg': case 'jpeg': return strncmp($head, "\xFF\xD8\xFF", 3) === 0;
    case 'png': return strncmp($head, "\x89PNG\r\n\x1A\n", 8) === 0;
    case 'gif': return strncmp($head, 'GIF87a', 6) === 0 || strncmp($head, 'GIF89a', 6) === 0;
    case 'webp': return strncmp($head, 'RIFF', 4) === 0 && substr($head, 8, 4) === 'WEBP';
    case 'pdf': return strncmp($head, '%PDF-', 5) === 0;
    case 'zip': case 'docx': case 'xlsx': case 'odt': case 'ods': return strncmp($head, "PK\x03\x04", 4) === 0;
    case 'txt':
      $all = (string)@file_get_contents($path);
      return preg_match('//u', $all) === 1 && strpos($all, "\0") === false && stripos($all, '<?') === false;
  }
  // A kind the owner named that the script cannot tell by its content: taken unless it holds
  // markup or code that a server or browser could run.
  $start = (string)@file_get_contents($path, false, null, 0, 65536);
  return !preg_match('/^(\xEF\xBB\xBF)?\s*<|<\?php|<script\b/i', $start);
}
// Whether the field takes a file of that extension.
function sv_accepts($name, $ext) {
  global $sv_accept;
  $list = isset($sv_accept[$name]) ? $sv_accept[$name] : null;
  if (!is_array($list)) return isset(SV_ALLOWED[$ext]);
  return in_array($ext, $list, true);
}
// Whether any part of an uploaded name is one that a server could run or serve as markup.
function sv_dangerous_name($name) {
  return preg_match('/\.(php\d?|phtml|phar|pht|phps|shtml|shtm|cgi|pl|py|asp|aspx|jsp|htaccess|htpasswd|html?|xhtml|svgz?|xml|js)(\.|$)/i', $name) === 1
    || preg_match('/^\.ht/i', $name) === 1;
}


// Every page the script answers with: the site's name, the answer as the page's main content and
// the way back to the page the visitor came from.
function sv_page($title, $body, $status) {
  global $sv_charset, $sv_head, $sv_siteName, $sv_siteAddress, $sv_startPage;
  http_response_code($status);
  header('Content-Type: text/html; charset=' . $sv_charset);
  header('X-Content-Type-Options: nosniff');
  echo "<!DOCTYPE html>\n<html lang=\"" . sv_html(sv_lang()) . "\">\n<head>\n<meta charset=\"" . sv_html($sv_charset) . "\">\n";
  echo "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" . sv_out($title) . "</title>\n";
  echo "<link rel=\"stylesheet\" href=\"../global_style.css\" type=\"text/css\">\n";
  echo "<link rel=\"stylesheet\" href=\"../formFields/style.css\" type=\"text/css\">\n";
  echo "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\">\n<script src=\"script.js\"></script>\n" . $sv_head;
  echo "</head>\n<body>\n<main>\n<h1>" . sv_out($sv_siteName) . "</h1>\n" . $body . "\n";
  echo '<p class="formBack"><a href="' . sv_html(sv_back_address($sv_siteAddress, $sv_startPage)) . '">' . sv_out(sv_text('BackToWebsite')) . '</a></p>' . "\n";
  echo "</main>\n</body>\n</html>\n";
}

// The page sent the visitor shows: a page of the site in place, else a way there.
function sv_show_sent($address) {
  $path = parse_url($address, PHP_URL_PATH);
  if (!preg_match('#^[a-z][a-z0-9+.-]*:|^//#i', $address) && is_string($path) && $path !== '') {
    $root = realpath(dirname(__DIR__, 2));
    $file = realpath(__DIR__ . '/' . rawurldecode($path));
    if ($root !== false && $file !== false && strpos($file, $root . DIRECTORY_SEPARATOR) === 0 && is_file($file)
        && preg_match('/\.html?$/iD', $file)) {
      $page = (string)@file_get_contents($file);
      $base = '<base href="' . sv_html($address) . '">';
      $page = preg_match('/<head\b[^>]*>/i', $page) ? preg_replace('/<head\b[^>]*>/i', '$0' . $base, $page, 1) : $base . $page;
      http_response_code(200);
      header('Content-Type: text/html');
      header('X-Content-Type-Options: nosniff');
      echo $page;
      return;
    }
  }
  header('Location: ' . $address, true, 303);
}
// Mails the owner at the form's address, by the form's SMTP server or PHP's mail().
// $why tells why nothing went, as sv_smtp_send tells it ('unreached' for mail()).
function sv_mail_owner($subject, $body, $replyTo, &$why = null) {
  global $sv_recipient, $sv_smtpServer, $sv_smtpUser, $sv_smtpPassword;
  $why = 'unreached';
  if (!sv_is_address($sv_recipient)) return false;
  // Providers that take mail from their users only send it under the login's own address; the
  // visitor is who the owner answers.
  $from = $sv_smtpServer !== '' && sv_is_address($sv_smtpUser) ? $sv_smtpUser : $sv_recipient;
  $headers = 'From: ' . $from . "\r\n";
  if ($replyTo !== '' && sv_is_address($replyTo)) $headers .= 'Reply-To: ' . $replyTo . "\r\n";
  $headers .= "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit";
  $subject = sv_header_text($subject);
  $body = str_replace("\n", "\r\n", str_replace(array("\r\n", "\r"), "\n", $body));
  if ($sv_smtpServer !== '') {
    return sv_smtp_send($sv_smtpServer, $sv_smtpUser, $sv_smtpPassword, $from, $sv_recipient,
                        'To: ' . $sv_recipient . "\r\nSubject: " . $subject . "\r\n" . $headers, $body, $why);
  }
  $sent = @mail($sv_recipient, $subject, $body, $headers);
  if ($sent) $why = '';
  return $sent;
}
// A kept upload goes again when the post it came with could not be mailed.
function sv_drop_files($stored) {
  foreach ($stored as $path) @unlink($path);
}

$sv_refused = '';
$sv_refusedStatus = 400;
$sv_notice = '';
sv_prune($sv_keepDays);

// The form again with what the visitor typed, as every answer that asks them to send again shows it.
function sv_form_copy() {
  global $error, $sv_script;
  ob_start();
?>
<div class="formScriptPage2a964a3bb48e93ca">
<form method="post" action="form_10.php" id="form_10" class="form998d74949e5f7994 form" enctype="multipart/form-data" accept-charset="UTF-8">
<span class="formTrap" aria-hidden="true"><input type="text" name="svWebsite" value="" tabindex="-1" autocomplete="off"></span>
<input type="hidden" name="svStamp" value="<?php echo sv_html(sv_stamp($sv_script)); ?>">
<div class="formElementDiv4760127179c092bc"><label for="form10_name" class="formLabel98665f328fac8c94"><?php echo sv_error('name'); ?>Field *</label><br>
<input type="text" name="name" id="form10_name" value="<?php echo sv_value('name'); ?>" class="formElementae4188a48c9e4fdb formField" required></div><div class="formElementDiv4760127179c092bc"><label for="form10_email" class="formLabel98665f328fac8c94"><?php echo sv_error('email'); ?>Field</label><br>
<input type="email" name="email" id="form10_email" value="<?php echo sv_value('email'); ?>" class="formElementae4188a48c9e4fdb formField"></div><div class="formElementDiv1ab0833da08b557a"><label for="form10_secret" class="formLabel98665f328fac8c94"><?php echo sv_error('secret'); ?>Field</label><br>
<input type="password" name="secret" id="form10_secret" value="" class="formElement7c688d7498278c4a formField"></div><div class="formElementDiv1ab0833da08b557a"><div class="formElementNote293f128b96d77c31">Line one<br>line &lt;two&gt;</div></div><div class="formElementDiv1ab0833da08b557a"><label for="form10_message" class="formLabel98665f328fac8c94"><?php echo sv_error('message'); ?>Field</label><br>
<textarea name="message" id="form10_message" class="formElement5b7a58553e78e82 formField"><?php echo sv_value('message'); ?></textarea></div><div class="formElementDiv1ab0833da08b557a"><div class="formCheckboxRow"><input type="checkbox" name="agree" id="form10_agree" value="1" class="formElement6a7d8b7d86b82f93 formCheckbox"<?php echo sv_checked('agree'); ?>><label for="form10_agree" class="formLabel98665f328fac8c94"><?php echo sv_error('agree'); ?>I agree</label></div></div><div class="formElementDiv1ab0833da08b557a"><label for="form10_upload" class="formLabel98665f328fac8c94"><?php echo sv_error('upload'); ?>Field</label><br>
<div class="formElementWrapper6a7e755ae499e56e"><input type="file" name="upload[]" id="form10_upload" class="formFile" accept="image/*">
<label for="form10_upload" class="formElement752642b1f1399eb1 formFileLabel" data-caption="Choose file" data-multiple-caption="files chosen">Choose file</label></div>
</div><div class="formElementDiv1ab0833da08b557a"><label for="form10_choice0" class="formLabel98665f328fac8c94"><?php echo sv_error('choice0'); ?>Field</label><br>
<select size="3" name="choice0[]" id="form10_choice0" class="formElement45c8778f238d6f6c"><option value="a"<?php echo sv_chosen('choice0', 'a', 'selected'); ?>>A</option><option value="b&amp;c"<?php echo sv_chosen('choice0', 'b&c', 'selected'); ?>>B &amp; C</option></select></div><div class="formElementDiv1ab0833da08b557a"><label for="form10_choice1" class="formLabel98665f328fac8c94"><?php echo sv_error('choice1'); ?>Field</label><br>
<select size="1" name="choice1[]" id="form10_choice1" class="formElementa1424e1b9493808a formPopup"><option value="a"<?php echo sv_chosen('choice1', 'a', 'selected'); ?>>A</option><option value="b&amp;c"<?php echo sv_chosen('choice1', 'b&c', 'selected'); ?>>B &amp; C</option></select></div><div class="formElementDiv1ab0833da08b557a"><span id="form10_choice2_question" class="formLabel98665f328fac8c94"><?php echo sv_error('choice2'); ?>Field</span><br>
<div class="formRadioGroup" role="radiogroup" aria-labelledby="form10_choice2_question"><div><input type="radio" name="choice2[]" id="form10_choice2_0" value="a" class="formElementbca98352309482ab formRadio"<?php echo sv_chosen('choice2', 'a', 'checked'); ?>><label for="form10_choice2_0" class="formLabel98665f328fac8c94">A</label></div><div><input type="radio" name="choice2[]" id="form10_choice2_1" value="b&amp;c" class="formElementbca98352309482ab formRadio"<?php echo sv_chosen('choice2', 'b&c', 'checked'); ?>><label for="form10_choice2_1" class="formLabel98665f328fac8c94">B &amp; C</label></div></div></div><div class="flexBoxBr602c92a660ee48d5"></div><div></div>
<div class="flexBoxBr602c92a660ee48d5"></div><input type="submit" id="submitButton10" class="formSubmit buttonLinkb29362793350a831" value="Send">
</form>
</div>

<?php
  return ob_get_clean();
}
// The answer to a post that was not taken: why, and with $retry seconds when to send again, above
// the form with what the visitor typed. Nothing of the post is kept or counted.
function sv_refuse($status, $message, $retry = 0) {
  if ($retry > 0) header('Retry-After: ' . (int)$retry);
  sv_page(sv_text('FormErrorTitle'), '<p class="formNotice" role="alert">' . sv_out($message) . "</p>\n" . sv_form_copy(), $status);
  exit;
}
// A size of PHP's settings ("8M") in bytes.
function sv_ini_bytes($name) {
  $value = trim((string)ini_get($name));
  if (!preg_match('/^([0-9]+)\s*([KMG]?)/i', $value, $m)) return 0;
  $factor = array('' => 1, 'K' => 1024, 'M' => 1048576, 'G' => 1073741824);
  return (int)$m[1] * $factor[strtoupper($m[2])];
}
// The text of a refused upload: the limit that was met, how much it allows and when it frees.
function sv_upload_refusal_text($why, $wait) {
  global $sv_uploads;
  $when = sv_when($wait);
  switch ($why) {
    case 'hour': return array(429, sv_text('UploadAddressHour', sv_size($sv_uploads['hour']), $when));
    case 'day': return array(429, sv_text('UploadAddressDay', sv_size($sv_uploads['day']), $when));
    case 'kept': return array(429, sv_text('UploadAddressKept', sv_size($sv_uploads['kept']), $when));
    case 'siteHour': return array(503, sv_text('UploadSiteHour', sv_size($sv_uploads['siteHour']), $when));
    case 'siteDay': return array(503, sv_text('UploadSiteDay', sv_size($sv_uploads['siteDay']), $when));
    case 'room': return array(507, $wait > 0 ? sv_text('UploadRoom', sv_size($sv_uploads['room']), $when)
                                             : sv_text('UploadRoomFull', sv_size($sv_uploads['room'])));
  }
  return array(507, sv_text('UploadSiteRoom', sv_size(sv_limit('siteUploadBytes'))));
}

if (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'GET' && isset($_GET['stamp'])) {
  header('Content-Type: text/plain; charset=utf-8');
  header('Cache-Control: no-store');
  echo sv_stamp($sv_script);
  exit;
}

if (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST') {
  // Stamps, limits and files all live in the saved folder: without it no post can be taken.
  if (!sv_prepare_saved()) {
    sv_cannot_store_page($sv_charset, '', '', function ($text) { return sv_mail_owner(sv_text('FormOwnerCannotStoreSubject'), $text, ''); });
    exit;
  }
  $sv_valid = true;
  $sv_length = isset($_SERVER['CONTENT_LENGTH']) ? (int)$_SERVER['CONTENT_LENGTH'] : 0;
  if ($sv_length > SV_MAX_BODY) {
    $sv_refused = sv_text('FormTooLarge', sv_size(SV_MAX_BODY));
    $sv_refusedStatus = 413;
  } elseif (empty($_POST) && empty($_FILES)) {
    // PHP drops a post larger than its own setting whole.
    $sv_server = sv_ini_bytes('post_max_size');
    $sv_refused = $sv_server > 0 && $sv_length > $sv_server ? sv_text('FormServerPostSize', sv_size($sv_server)) : sv_text('FormEmpty');
    $sv_refusedStatus = $sv_server > 0 && $sv_length > $sv_server ? 413 : 400;
  } elseif (sv_trap_sprung()) {
    $sv_refused = sv_text('FormNotTaken');
  }
  // Files PHP dropped are files the visitor sent: a post that lost some is refused whole, never
  // mailed as sent. The form's page says how many the visitor chose (svFiles); PHP's warning
  // tells it where the page's script did not run.
  $sv_arrived = 0;
  foreach ($sv_names as $i => $sv_n) {
    if ($sv_kinds[$i] !== 'file' || !isset($_FILES[$sv_n]['error']) || !is_array($_FILES[$sv_n]['error'])) continue;
    foreach ($_FILES[$sv_n]['error'] as $sv_status) if ($sv_status !== UPLOAD_ERR_NO_FILE) $sv_arrived++;
  }
  $sv_chosen = isset($_POST['svFiles']) && is_string($_POST['svFiles']) && preg_match('/^[0-9]{1,6}$/D', $_POST['svFiles']) ? (int)$_POST['svFiles'] : -1;
  $sv_dropped = is_array($sv_startup) && isset($sv_startup['message']) && is_string($sv_startup['message'])
      && stripos($sv_startup['message'], 'maximum number of allowable file uploads') !== false;
  if ($sv_refused === '' && ($sv_chosen > $sv_arrived || $sv_dropped)) {
    $sv_most = (int)ini_get('max_file_uploads');
    $sv_refused = $sv_chosen > $sv_arrived ? sv_text('UploadFilesCut', $sv_chosen, $sv_arrived, $sv_most)
                                           : sv_text('UploadFilesCutUncounted', $sv_arrived, $sv_most);
    $sv_refusedStatus = 413;
  }
  $sv_lines = array();
  $sv_files = array();
  for ($i = 0; $sv_refused === '' && $i < count($sv_names); $i++) {
    $name = $sv_names[$i];
    $kind = $sv_kinds[$i];
    $label = $sv_labels[$i];
    $needed = $sv_required[$i];
    if ($kind === 'file') {
      $list = array();
      if (isset($_FILES[$name]) && is_array($_FILES[$name]['name'])) {
        $f = $_FILES[$name];
        $most = isset($sv_fieldFiles[$name]) ? (int)$sv_fieldFiles[$name] : 1;
        $sent = 0;
        foreach ($f['error'] as $status) if ($status !== UPLOAD_ERR_NO_FILE) $sent++;
        if ($sent > $most) { $sv_refused = sv_text('UploadTooManyFiles', $label, $most); $sv_refusedStatus = 413; break; }
        foreach ($f['name'] as $k => $original) {
          $status = is_int($f['error'][$k]) ? $f['error'][$k] : UPLOAD_ERR_NO_FILE;
          if ($status === UPLOAD_ERR_NO_FILE) continue;
          $original = is_string($original) ? basename(str_replace('\\', '/', $original)) : '';
          if ($status === UPLOAD_ERR_INI_SIZE) {
            $sv_refused = sv_text('UploadServerFileSize', $original, sv_size(sv_ini_bytes('upload_max_filesize')));
            $sv_refusedStatus = 413;
            break 2;
          }
          if ($status === UPLOAD_ERR_OK && $f['size'][$k] > $sv_uploads['file']) {
            $sv_refused = sv_text('UploadFileTooLarge', $original, sv_size($sv_uploads['file']));
            $sv_refusedStatus = 413;
            break 2;
          }
          if ($status !== UPLOAD_ERR_OK || $original === '') { $sv_refused = sv_text('UploadNotReceived'); break 2; }
          $ext = strtolower((string)pathinfo($original, PATHINFO_EXTENSION));
          if (sv_dangerous_name($original) || !preg_match('/^[a-z0-9]{1,10}$/D', $ext) || !sv_accepts($name, $ext)
              || !sv_content_fits($f['tmp_name'][$k], $ext)) {
            $error[$name] = $sv_errorSign;
            $sv_valid = false;
            continue;
          }
          $list[] = array($f['tmp_name'][$k], $ext, $original);
        }
      }
      if ($needed && count($list) === 0 && $error[$name] === '') { $error[$name] = $sv_errorSign; $sv_valid = false; }
      $sv_files[$i] = $list;
      continue;
    }
    $value = '';
    if ($kind === 'select') {
      $chosen = array();
      if (isset($_POST[$name])) {
        $posted = is_array($_POST[$name]) ? $_POST[$name] : array($_POST[$name]);
        if (count($posted) > SV_MAX_CHOICES) { $sv_refused = sv_text('FormTooManyChoices'); break; }
        foreach ($posted as $p) {
          if (!is_string($p) || strlen($p) > SV_MAX_FIELD || !preg_match('//u', $p) || strpos($p, "\0") !== false) { $sv_refused = sv_text('FormChoiceMalformed'); break 2; }
          $chosen[] = $p;
        }
      }
      $value = implode(', ', $chosen);
      $shown = implode(', ', array_map(function ($p) use ($name) { return sv_choice_text($name, $p); }, $chosen));
    } elseif (isset($_POST[$name])) {
      if (!is_string($_POST[$name])) { $error[$name] = $sv_errorSign; $sv_valid = false; continue; }
      $value = $_POST[$name];
      $bound = $kind === 'multiline' ? SV_MAX_TEXT : SV_MAX_FIELD;
      if (!preg_match('//u', $value) || strpos($value, "\0") !== false || strlen($value) > $bound * 4 || preg_match_all('/./us', $value) > $bound) {
        $sv_refused = sv_text('FormFieldTooLong', $label);
        break;
      }
    }
    $empty = trim($value) === '';
    // A check box is told in the site's words, whatever value it posts.
    if ($kind === 'checkbox') $shown = sv_text($value !== '' ? 'FormYes' : 'FormNo');
    elseif ($kind !== 'select') $shown = $value;
    if ($empty) {
      if ($needed) { $error[$name] = $sv_errorSign; $sv_valid = false; }
    } else {
      $ok = true;
      switch ($kind) {
        case 'email': $ok = sv_is_address($value); break;
        case 'phone': $ok = preg_match('/^[0-9 +()\/.\-]{3,40}$/D', $value) === 1; break;
        case 'number': $ok = is_numeric(trim($value)); break;
        case 'url': $ok = filter_var($value, FILTER_VALIDATE_URL) !== false && preg_match('#^https?://#i', $value) === 1; break;
        case 'time': $ok = preg_match('/^([01]?\d|2[0-3]):[0-5]\d(:[0-5]\d)?$/D', $value) === 1; break;
        case 'text': case 'multiline': $ok = $kind === 'multiline' || sv_one_line($value); break;
      }
      if (!$ok) { $error[$name] = $sv_errorSign; $sv_valid = false; }
    }
    $sv_lines[] = array($label, $shown);
    if ($name === $sv_replyField) $sv_reply = $value;
  }
  // The post's files are weighed before anything is spent: a post past the form's own bound is
  // refused whole, whatever the visitor's limits.
  $sv_bytes = 0;
  $sv_count = 0;
  foreach ($sv_files as $list) foreach ($list as $file) { $sv_bytes += (int)@filesize($file[0]); $sv_count++; }
  if ($sv_refused === '' && $sv_bytes > $sv_uploads['post']) {
    $sv_refused = sv_text('UploadPostTooLarge', sv_size($sv_uploads['post']), sv_size($sv_bytes));
    $sv_refusedStatus = 413;
  }
  if ($sv_refused === '' && $sv_optIn && !(isset($_POST['privacyOptIn']) && is_string($_POST['privacyOptIn']) && $_POST['privacyOptIn'] !== '')) {
    $error['privacyOptIn'] = $sv_errorSign;
    $sv_valid = false;
  }
  // The stamp and the limits first, spending nothing: a post they refuse costs no question of the
  // captcha's service, and gets its verdict from them.
  $sv_early = '';
  if ($sv_refused === '' && $sv_valid && $sv_captchaSecret !== '') {
    $sv_early = sv_admit($sv_script, isset($_POST['svStamp']) ? $_POST['svStamp'] : '', 'form', 0, false);
    if ($sv_early === 'ok') {
      $sv_early = '';
      $answer = isset($_POST['g-recaptcha-response']) ? $_POST['g-recaptcha-response'] : '';
      $sv_check = sv_captcha_check($sv_script, isset($_POST['svStamp']) ? $_POST['svStamp'] : '', 'form', 0, $sv_verifyUrl, $sv_captchaSecret, $answer, $sv_busy);
      if ($sv_check === 'busy') sv_refuse(503, sv_text('ServiceBusy', sv_when($sv_busy)), $sv_busy);
      if ($sv_check === 'wrong') {
        $error['recaptchaField'] = $sv_errorSign;
        $sv_valid = false;
      } elseif ($sv_check !== 'ok') {
        $sv_early = $sv_check;
      }
    }
  }
  if ($sv_refused !== '') sv_refuse($sv_refusedStatus, $sv_refused);

  // Only a post that is otherwise fit to go passes the gate: a post that comes back for a missing
  // field keeps its stamp and may be sent again with it. A post with files passes the limits of
  // its files and the gate under one lock, and nothing is counted unless both let it through, so
  // a post past a limit spends nothing: neither the visitor's posts nor the site's mails.
  $sv_stored = array();
  $sv_gate = '';
  $sv_filesRefused = '';
  $sv_wait = 0;
  if ($sv_valid && $sv_early !== '') {
    $sv_gate = $sv_early;
  } elseif ($sv_valid && $sv_count === 0) {
    $sv_gate = sv_admit($sv_script, isset($_POST['svStamp']) ? $_POST['svStamp'] : '', 'form');
  } elseif ($sv_valid) {
    $sv_gate = sv_locked('uploads_budget', function () use ($sv_files, $sv_labels, $sv_script, $sv_uploadUrl, $sv_bytes, $sv_uploads, $sv_keepDays,
                                                          &$sv_lines, &$sv_stored, &$sv_filesRefused, &$sv_wait) {
      $sv_filesRefused = sv_upload_refusal($sv_script, $sv_bytes, $sv_uploads, $sv_keepDays, $sv_wait);
      if ($sv_filesRefused !== '') return 'files';
      $gate = sv_admit($sv_script, isset($_POST['svStamp']) ? $_POST['svStamp'] : '', 'form');
      if ($gate !== 'ok') return $gate;
      foreach ($sv_files as $i => $list) {
        $names = array();
        foreach ($list as $file) {
          $stored = $sv_script . '-' . bin2hex(random_bytes(16)) . '.' . $file[1];
          if (!move_uploaded_file($file[0], sv_saved_folder() . '/' . $stored)) {
            sv_drop_files($sv_stored);
            sv_admit_undo('form');
            return 'write';
          }
          $sv_stored[] = sv_saved_folder() . '/' . $stored;
          $names[] = $file[2] . ($sv_uploadUrl !== '' ? ': ' . $sv_uploadUrl . $stored : ' (' . $stored . ')');
        }
        $sv_lines[] = array($sv_labels[$i], implode("\n", $names));
      }
      return sv_upload_count($sv_script, $sv_bytes, $sv_uploads) ? 'ok' : 'store';
    });
    if (!is_string($sv_gate)) $sv_gate = 'store';
  }
  if ($sv_gate === 'files') {
    if ($sv_filesRefused === 'room' || $sv_filesRefused === 'siteRoom') {
      sv_tell_owner_once('uploadsFull', function () use ($sv_filesRefused, $sv_uploads) {
        $room = $sv_filesRefused === 'room' ? $sv_uploads['room'] : sv_limit('siteUploadBytes');
        return sv_mail_owner(sv_text('FormOwnerUploadsFullSubject'), sv_text('FormOwnerUploadsFull', $room) . "\n", '');
      });
    }
    list($status, $text) = sv_upload_refusal_text($sv_filesRefused, $sv_wait);
    sv_refuse($status, $text, $sv_wait);
  }
  if ($sv_gate === 'address' || $sv_gate === 'site') {
    $sv_window = sv_admit_refusal('form', $sv_gate, $sv_wait);
    if ($sv_gate === 'address') {
      sv_refuse(429, sv_text($sv_window === 'day' ? 'FormAddressDay' : 'FormAddressHour', sv_when($sv_wait)), $sv_wait);
    }
    sv_tell_owner_once('formMails', function () {
      return sv_mail_owner(sv_text('FormOwnerNoMoreMailsSubject'),
          sv_text('FormOwnerNoMoreMails', sv_limit('siteFormMails'), sv_limit('siteFormMailsDay')) . "\n", '');
    });
    sv_refuse(503, sv_text($sv_window === 'day' ? 'FormSiteDay' : 'FormSiteHour',
                           sv_limit($sv_window === 'day' ? 'siteFormMailsDay' : 'siteFormMails'), sv_when($sv_wait)), $sv_wait);
  }
  if ($sv_gate === 'store') {
    sv_cannot_store_page($sv_charset, '', '');
    exit;
  }
  if ($sv_gate === 'write') sv_refuse(500, sv_text('UploadNotStored'));
  if ($sv_valid && $sv_gate === 'none') {
    // The page got no stamp to send the form with: the site cannot take posts now, and sending
    // again cannot help until it can.
    sv_refuse(503, sv_text('FormNoStamp'), 3600);
  }
  if ($sv_valid && $sv_gate !== 'ok') {
    // Sent by a script that never showed the form, or faster than a person types: the form comes
    // back with the values and why, to be sent once more.
    $sv_notice = trim(sv_stamp_reason($sv_gate) . ' ' . sv_text('FormCheckAgain'));
    $sv_valid = false;
  }
  if ($sv_valid) {
    if ($sv_count === 0) {
      foreach ($sv_files as $i => $list) $sv_lines[] = array($sv_labels[$i], '');
    }
    // The consent the visitor gave goes with what they sent, in the words they agreed to.
    if ($sv_optIn) $sv_lines[] = array(sv_text('FormConsent'), sv_text('FormConsentGiven', $sv_consentText));
    $body = '';
    foreach ($sv_lines as $line) $body .= $line[0] . ': ' . $line[1] . "\n";
    $sent = sv_mail_owner($sv_subject, $body, isset($sv_reply) ? $sv_reply : '', $sv_why);
    // A post that is not delivered spends nothing: neither the visitor's posts and files nor the
    // site's mails; the visitor sends it again. A mail the server refused counts against the
    // visitor's posts all the same (the owner's account submitted it).
    $sv_undo = function ($refused = false) use ($sv_script, $sv_count, $sv_bytes, $sv_uploads) {
      sv_admit_undo('form', 0, $refused);
      if ($sv_count > 0) sv_upload_count($sv_script, -$sv_bytes, $sv_uploads);
    };
    if (!$sent) {
      sv_drop_files($sv_stored);
      $sv_undo($sv_why === 'refused');
      if ($sv_why === 'busy') {
        $sv_busy = sv_outside_refusal()[1];
        sv_refuse(503, sv_text('ServiceBusy', sv_when($sv_busy)), $sv_busy);
      }
      // The owner's mailbox had no room: not the visitor's doing, and the owner hears of it as
      // soon as a mail reaches them.
      if ($sv_why === 'full') {
        sv_matter_open(sv_form_matters(), 'nmailboxFull');
        sv_refuse(503, sv_text('FormMailboxFull'), 3600);
      }
      sv_refuse(500, $sv_failure !== '' ? $sv_failure : sv_text('FormNotSent'));
    }
    // A note that the owner's mailbox was full goes as soon as a mail reaches the owner again.
    sv_matter_hasten(sv_form_matters(), 'nmailboxFull');
    // Stored once the mail went, so a visitor who sends again after a failure is kept once.
    if ($sv_dataSource !== '' && !sv_store_signup($sv_dataSource, $sv_lines)) {
      $sv_undo();
      sv_refuse(500, $sv_failure !== '' ? $sv_failure : sv_text('FormSignupNotStored'));
    }
    if ($sv_sentAction === 1 && $sv_sent !== '' && sv_one_line($sv_sent)) {
      sv_show_sent($sv_sent);
      exit;
    }
    if ($sv_sentAction !== 0 && $sv_sent !== '' && sv_one_line($sv_sent)) {
      header('Location: ' . $sv_sent, true, 303);
      exit;
    }
    sv_page(sv_text('FormSentTitle'), '<p>' . $sv_sent . '</p>', 200);
    exit;
  }
}

sv_page($sv_subject, ($sv_notice !== '' ? '<p class="formNotice">' . sv_out($sv_notice) . "</p>\n" : '') . sv_form_copy(), $sv_notice !== '' ? 400 : 200);
