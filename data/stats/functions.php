<?php
/* Visitor statistics of the site: what the counter records and what the viewer reads.
   The visits are kept in one file of the site's folder "saved". Writers take the lock file beside
   it, read, change, write a temporary copy, put it on the disk and rename it over the old file, so
   a reader never sees a half-written file, a power cut never leaves an empty one, and no
   visit is lost to a concurrent one. A file that cannot be read is set aside under a dated name and
   counting starts again, so that one damage does not stop the counter for good. */

// The texts and formats of the viewer, set in the website's project.
$solvantoStatsToday = '<!%PLACEHOLDER#1%!>';
$solvantoStatsThisMonth = '<!%PLACEHOLDER#2%!>';
$solvantoStatsThisYear = '<!%PLACEHOLDER#3%!>';
$solvantoStatsTotal = '<!%PLACEHOLDER#4%!>';
$solvantoStatsTotalFormat = '<!%PLACEHOLDER#5%!>';
$solvantoStatsTimeFormat = '<!%PLACEHOLDER#6%!>';
$solvantoStatsDayFormat = '<!%PLACEHOLDER#7%!>';
$solvantoStatsMonthFormat = '<!%PLACEHOLDER#8%!>';
$solvantoStatsOpenWebsite = '<!%PLACEHOLDER#9%!>';

// Addresses longer than this are cut; a month keeps at most this many different addresses, so
// that made-up addresses cannot make the file grow without end.
const SOLVANTO_STATS_PAGE_LENGTH = 300;
const SOLVANTO_STATS_PAGES_PER_MONTH = 500;
// The file starts with this line, so that a request for it runs nothing and shows nothing.
const SOLVANTO_STATS_GUARD = "<?php exit; ?>\n";

function solvantoStatsFolder() {
	return __DIR__ . '/../saved';
}

function solvantoStatsFile() {
	return solvantoStatsFolder() . '/stats_visits.php';
}

function solvantoStatsEmpty() {
	return array('total' => 0, 'first' => '', 'last' => 0, 'years' => array(), 'months' => array(),
		'days' => array(), 'pages' => array());
}

// The recorded visits; an empty record when nothing was recorded yet, null when the file exists
// but cannot be read or is damaged (then nothing may be written over it).
function solvantoStatsRead() {
	$file = solvantoStatsFile();
	if (!file_exists($file)) return solvantoStatsEmpty();
	$text = @file_get_contents($file);
	if ($text === false || strncmp($text, SOLVANTO_STATS_GUARD, strlen(SOLVANTO_STATS_GUARD)) !== 0) return null;
	$data = json_decode(substr($text, strlen(SOLVANTO_STATS_GUARD)), true);
	if (!is_array($data)) return null;
	return array_merge(solvantoStatsEmpty(), $data);
}

// The address of a page as it is shown and stored: a path of this site, at most so long, and
// valid UTF-8; anything else becomes "/".
function solvantoStatsCleanPage($page) {
	if (!is_string($page) || $page === '' || $page[0] !== '/') return '/';
	$page = substr($page, 0, SOLVANTO_STATS_PAGE_LENGTH);
	$page = rawurldecode($page);
	if (!preg_match('//u', $page)) return '/';
	$page = preg_replace('/[\x00-\x1F\x7F]/', '', $page);
	return $page === '' ? '/' : $page;
}

// Writes `bytes` into `file` through a temporary beside it: the temporary is flushed and synced
// before the rename, so the rename never names a file whose bytes are not yet on the disk.
function solvantoStatsWrite($file, $bytes) {
	$temp = $file . '.tmp';
	$handle = @fopen($temp, 'wb');
	if ($handle === false) return false;
	$written = @fwrite($handle, $bytes);
	$ok = $written === strlen($bytes) && fflush($handle);
	// fsync came with PHP 8.1; before it, the flush is all a script can do.
	if ($ok && function_exists('fsync')) $ok = fsync($handle);
	$ok = fclose($handle) && $ok;
	if ($ok && @rename($temp, $file)) return true;
	@unlink($temp);
	return false;
}

// Moves a record that cannot be read out of the way under a name with the date and time, which no
// server runs as a script. False when it cannot be moved; then it must stay as it is.
function solvantoStatsSetAside($file, $now) {
	$base = solvantoStatsFolder() . '/stats_visits-damaged-' . date('Ymd-His', $now);
	$aside = $base . '.txt';
	for ($n = 2; file_exists($aside); $n++) $aside = $base . '-' . $n . '.txt';
	if (!@rename($file, $aside)) {
		error_log('Visitor statistics: ' . $file . ' is damaged and cannot be set aside; it is left as it is');
		return false;
	}
	error_log('Visitor statistics: ' . $file . ' was damaged; it is kept as ' . $aside . ' and counting starts again');
	return true;
}

// Counts one visit of `page` at the time `now`. False when the visit could not be recorded.
function solvantoStatsRecord($page, $now) {
	$folder = solvantoStatsFolder();
	// The build makes the folder; an upload that left out empty folders does not keep it.
	if (!is_dir($folder) && !@mkdir($folder, 0755, true)) {
		error_log('Visitor statistics: cannot make the folder ' . $folder);
		return false;
	}
	$lock = @fopen($folder . '/stats_visits.lock', 'c');
	if ($lock === false) {
		error_log('Visitor statistics: cannot write into ' . $folder);
		return false;
	}
	$done = false;
	if (flock($lock, LOCK_EX)) {
		$data = solvantoStatsRead();
		if ($data === null && solvantoStatsSetAside(solvantoStatsFile(), $now)) $data = solvantoStatsEmpty();
		if ($data !== null) {
			$day = date('Y-m-d', $now);
			$month = substr($day, 0, 7);
			$year = substr($day, 0, 4);
			$data['total']++;
			if ($data['first'] === '') $data['first'] = $day;
			$data['last'] = max((int)$data['last'], $now);
			foreach (array('years' => $year, 'months' => $month, 'days' => $day) as $period => $key) {
				if (!isset($data[$period][$key])) $data[$period][$key] = 0;
				$data[$period][$key]++;
			}
			// Addresses are kept for this month and the one before; the counts above are kept for ever.
			$previous = date('Y-m', strtotime($month . '-01 -1 month'));
			foreach (array_keys($data['pages']) as $key) {
				if ($key !== $month && $key !== $previous) unset($data['pages'][$key]);
			}
			$page = solvantoStatsCleanPage($page);
			if (!isset($data['pages'][$month])) $data['pages'][$month] = array();
			if (isset($data['pages'][$month][$page])) {
				$data['pages'][$month][$page]++;
			} elseif (count($data['pages'][$month]) < SOLVANTO_STATS_PAGES_PER_MONTH) {
				$data['pages'][$month][$page] = 1;
			}
			$file = solvantoStatsFile();
			$json = json_encode($data, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE);
			if ($json !== false && solvantoStatsWrite($file, SOLVANTO_STATS_GUARD . $json)) {
				$done = true;
			} else {
				error_log('Visitor statistics: cannot write ' . $file);
			}
		}
		flock($lock, LOCK_UN);
	}
	fclose($lock);
	return $done;
}

// A count written with the number format of the project: "#,##0", "###.###.##0", "#,##0.00",
// "0 visits". The grouping mark is the character between the digit marks; a single "." or ","
// not followed by three digit marks is the decimal mark.
function solvantoStatsFormatNumber($n, $format) {
	if (!preg_match('/[#0](?:[#0,.\' ]*[#0])?/', $format, $m, PREG_OFFSET_CAPTURE)) return number_format($n, 0, '', '');
	$pattern = $m[0][0];
	$prefix = substr($format, 0, $m[0][1]);
	$suffix = substr($format, $m[0][1] + strlen($pattern));
	$decimalMark = '';
	$decimals = 0;
	$integer = $pattern;
	$last = max(strrpos($pattern, '.'), strrpos($pattern, ','));
	if ($last !== false) {
		$mark = $pattern[$last];
		$tail = substr($pattern, $last + 1);
		$other = $mark === '.' ? ',' : '.';
		if (strpos($pattern, $other) !== false || (substr_count($pattern, $mark) === 1 && strlen($tail) !== 3)) {
			$decimalMark = $mark;
			$decimals = strlen($tail);
			$integer = substr($pattern, 0, $last);
		}
	}
	$group = '';
	if (preg_match('/[^#0]/', $integer, $g)) $group = $g[0];
	return $prefix . number_format($n, $decimals, $decimalMark, $group) . $suffix;
}

// A time written with a date pattern of the project ("dd.MM.yyyy", "MM.yyyy", "HH:mm", "d MMMM y"):
// runs of pattern letters become date fields, text in single quotes and every other character
// stays as it is.
function solvantoStatsFormatDate($time, $pattern) {
	$fields = array(
		'y' => array(2 => 'y', 0 => 'Y'),
		'M' => array(1 => 'n', 2 => 'm', 3 => 'M', 0 => 'F'),
		'd' => array(1 => 'j', 0 => 'd'),
		'H' => array(1 => 'G', 0 => 'H'),
		'h' => array(1 => 'g', 0 => 'h'),
		'm' => array(0 => 'i'),
		's' => array(0 => 's'),
		'a' => array(0 => 'A'),
		'E' => array(1 => 'D', 2 => 'D', 3 => 'D', 0 => 'l'),
	);
	$out = '';
	$length = strlen($pattern);
	for ($i = 0; $i < $length;) {
		$c = $pattern[$i];
		if ($c === "'") {
			$end = strpos($pattern, "'", $i + 1);
			if ($end === false) $end = $length;
			$out .= $end === $i + 1 ? "'" : substr($pattern, $i + 1, $end - $i - 1);
			$i = $end + 1;
			continue;
		}
		$run = 1;
		while ($i + $run < $length && $pattern[$i + $run] === $c) $run++;
		if (isset($fields[$c])) {
			$field = isset($fields[$c][$run]) ? $fields[$c][$run] : $fields[$c][0];
			$out .= date($field, $time);
		} else {
			$out .= substr($pattern, $i, $run);
		}
		$i += $run;
	}
	return $out;
}

// Text for the HTML of the viewer. The project may write the viewer in ISO Latin 1: its texts then
// are no UTF-8, and escaping them as such would drop their accented letters.
function solvantoStatsHtml($text) {
	$text = (string)$text;
	return htmlspecialchars($text, ENT_QUOTES, preg_match('//u', $text) ? 'UTF-8' : 'ISO-8859-1');
}
