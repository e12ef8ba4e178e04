<?php
/* The statistics viewer: the visits of today, this month, this year and in all. */
require_once __DIR__ . '/functions.php';

$solvantoStatsNow = time();
$solvantoStatsData = solvantoStatsRead();
$solvantoStatsDamaged = $solvantoStatsData === null;
if ($solvantoStatsDamaged) {
	error_log('Visitor statistics: ' . solvantoStatsFile() . ' cannot be read');
	$solvantoStatsData = solvantoStatsEmpty();
}
$solvantoStatsDay = date('Y-m-d', $solvantoStatsNow);
$solvantoStatsMonth = substr($solvantoStatsDay, 0, 7);
$solvantoStatsYear = substr($solvantoStatsDay, 0, 4);

function solvantoStatsCount($data, $period, $key) {
	return isset($data[$period][$key]) ? (int)$data[$period][$key] : 0;
}

// A damaged record shows no numbers rather than false ones.
function solvantoStatsNumber($n) {
	global $solvantoStatsTotalFormat, $solvantoStatsDamaged;
	if ($solvantoStatsDamaged) return '&ndash;';
	return solvantoStatsHtml(solvantoStatsFormatNumber($n, $solvantoStatsTotalFormat));
}

// The days of this month and the months of this year that had visits, latest first.
$solvantoStatsDays = array();
foreach ($solvantoStatsData['days'] as $key => $count) {
	if (strncmp($key, $solvantoStatsMonth, 7) === 0) $solvantoStatsDays[$key] = (int)$count;
}
krsort($solvantoStatsDays);
$solvantoStatsMonths = array();
foreach ($solvantoStatsData['months'] as $key => $count) {
	if (strncmp($key, $solvantoStatsYear, 4) === 0) $solvantoStatsMonths[$key] = (int)$count;
}
krsort($solvantoStatsMonths);
$solvantoStatsPages = isset($solvantoStatsData['pages'][$solvantoStatsMonth]) ? $solvantoStatsData['pages'][$solvantoStatsMonth] : array();
arsort($solvantoStatsPages);
$solvantoStatsHost = isset($_SERVER['HTTP_HOST']) ? $_SERVER['HTTP_HOST'] : '';
?>
<link rel="stylesheet" href="style.css">
<div class="solvantoStats">
<header class="solvantoStatsHeader">
<h1><?php echo solvantoStatsHtml($solvantoStatsHost); ?></h1>
<p class="solvantoStatsNow"><?php echo solvantoStatsHtml(solvantoStatsFormatDate($solvantoStatsNow, $solvantoStatsDayFormat) . ' ' . solvantoStatsFormatDate($solvantoStatsNow, $solvantoStatsTimeFormat)); ?></p>
</header>
<div class="solvantoStatsCards">
<section class="solvantoStatsCard">
<h2><?php echo solvantoStatsHtml($solvantoStatsToday); ?></h2>
<p class="solvantoStatsCount" id="solvantoStatsToday"><?php echo solvantoStatsNumber(solvantoStatsCount($solvantoStatsData, 'days', $solvantoStatsDay)); ?></p>
<p class="solvantoStatsWhen"><?php echo solvantoStatsHtml(solvantoStatsFormatDate($solvantoStatsNow, $solvantoStatsDayFormat)); ?></p>
</section>
<section class="solvantoStatsCard">
<h2><?php echo solvantoStatsHtml($solvantoStatsThisMonth); ?></h2>
<p class="solvantoStatsCount" id="solvantoStatsThisMonth"><?php echo solvantoStatsNumber(solvantoStatsCount($solvantoStatsData, 'months', $solvantoStatsMonth)); ?></p>
<p class="solvantoStatsWhen"><?php echo solvantoStatsHtml(solvantoStatsFormatDate($solvantoStatsNow, $solvantoStatsMonthFormat)); ?></p>
</section>
<section class="solvantoStatsCard">
<h2><?php echo solvantoStatsHtml($solvantoStatsThisYear); ?></h2>
<p class="solvantoStatsCount" id="solvantoStatsThisYear"><?php echo solvantoStatsNumber(solvantoStatsCount($solvantoStatsData, 'years', $solvantoStatsYear)); ?></p>
<p class="solvantoStatsWhen"><?php echo solvantoStatsHtml($solvantoStatsYear); ?></p>
</section>
<section class="solvantoStatsCard">
<h2><?php echo solvantoStatsHtml($solvantoStatsTotal); ?></h2>
<p class="solvantoStatsCount" id="solvantoStatsTotal"><?php echo solvantoStatsNumber((int)$solvantoStatsData['total']); ?></p>
<p class="solvantoStatsWhen"><?php echo $solvantoStatsData['first'] === '' ? '&nbsp;' : solvantoStatsHtml(solvantoStatsFormatDate(strtotime($solvantoStatsData['first']), $solvantoStatsDayFormat)); ?></p>
</section>
</div>
<?php if (count($solvantoStatsDays) > 0) { ?>
<section class="solvantoStatsList">
<h2><?php echo solvantoStatsHtml($solvantoStatsThisMonth); ?></h2>
<table class="solvantoStatsTable" id="solvantoStatsDays">
<?php foreach ($solvantoStatsDays as $key => $count) { ?>
<tr><td><?php echo solvantoStatsHtml(solvantoStatsFormatDate(strtotime($key), $solvantoStatsDayFormat)); ?></td><td class="solvantoStatsNumber"><?php echo solvantoStatsNumber($count); ?></td></tr>
<?php } ?>
</table>
<?php if (count($solvantoStatsPages) > 0) { ?>
<table class="solvantoStatsTable" id="solvantoStatsPages">
<?php foreach ($solvantoStatsPages as $page => $count) { ?>
<tr><td class="solvantoStatsPage"><?php echo solvantoStatsHtml($page); ?></td><td class="solvantoStatsNumber"><?php echo solvantoStatsNumber($count); ?></td></tr>
<?php } ?>
</table>
<?php } ?>
</section>
<?php } ?>
<?php if (count($solvantoStatsMonths) > 0) { ?>
<section class="solvantoStatsList">
<h2><?php echo solvantoStatsHtml($solvantoStatsThisYear); ?></h2>
<table class="solvantoStatsTable" id="solvantoStatsMonths">
<?php foreach ($solvantoStatsMonths as $key => $count) { ?>
<tr><td><?php echo solvantoStatsHtml(solvantoStatsFormatDate(strtotime($key . '-01'), $solvantoStatsMonthFormat)); ?></td><td class="solvantoStatsNumber"><?php echo solvantoStatsNumber($count); ?></td></tr>
<?php } ?>
</table>
</section>
<?php } ?>
<p class="solvantoStatsOpen"><a href="../../"><?php echo solvantoStatsHtml($solvantoStatsOpenWebsite); ?></a></p>
</div>
