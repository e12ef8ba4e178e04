<?php
require_once __DIR__ . '/support/serverKit/https.php';
ob_start();
if (session_status() === PHP_SESSION_NONE) {
	ini_set('session.use_strict_mode', '1');
	ini_set('session.use_only_cookies', '1');
	session_set_cookie_params(array('lifetime' => 0, 'path' => '/', 'httponly' => true, 'samesite' => 'Lax',
		'secure' => sv_https()));
	session_start();
}
?><!DOCTYPE html>
<html class="html2681e39aa643adac">
<head>
<title>Every kind of area</title>
<meta http-equiv="X-UA-Compatible" content="IE=edge">
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<meta name="generator" content="Solvanto @VERSION@ https://www.solvanto.com">
<meta name="format-detection" content="telephone=no">
<link rel="stylesheet" href="support/global_style.css?cdate=@CDATE@" type="text/css">
<script type="text/javascript" src="support/jquery/jquery-3.7.1.min.js"></script>
<script type="text/javascript" src="support/jquery/jquery-window-load.js"></script>
<script type="text/javascript" src="support/changeImage.js"></script>
<meta name="viewport" content="width=1020">
<script type="text/javascript" src="support/space/script.js"></script>
<link rel="stylesheet" href="support/space/style.css" type="text/css">
<link rel="alternate" type="application/rss+xml" title="My blog" href="support/blog/blog20.php?rss=1">
<script src="support/blog/script.js"></script>
<link rel="stylesheet" href="support/blog/style.css" type="text/css" />
<script type="text/javascript">
var pathToSupport="support/";
</script>
</head>
<body class="body5368a25dbf36aba8">
<div class="pageContent pageContentc283dd7759f3ce2">
<div class="layoutLineDiv lineDiv5e90f1919cc5c1a2"><div class="pageAreabf5426137b76c6d"><div class="pageAreaContent249cc1968293ae75">
<div class="pageItem4395795e64af551f pageItem4">
<div class="itemContent941b6663447e778f">
</div>
</div>
<div class="pageItem5c41789b96556095 pageItem5">
<div class="itemContent941b6663447e778f">
</div>
</div>
<div class="pageItema2862b41ad918936 pageItem6">
<div class="itemContent941b6663447e778f">
</div>
</div>
<div class="pageItem58594b7e9394e870 pageItem7">
<div class="itemContent941b6663447e778f">
</div>
</div>
</div>
</div></div><div class="placeHolderHeight4d8c6341605072a2"></div><div class="layoutLineDiv lineDiv9c77569a256d7d84"><div class="pageArea459a64716693a036"><div class="pageAreaContent796a368fa6b27fd2">
<div class="pageItem293a84ad5f808bd0 pageItem9">
<div class="itemContent941b6663447e778f">
</div>
</div>
<div class="pageItem6a3853a9b28dc78e pageItem11">
<div class="itemContent941b6663447e778f">
</div>
</div>
</div>
</div><div class="pageArea70bd3a2d5a5a43c8"><div class="pageAreaContent23acb587c2308b92">
<div class="pageItem78781c4c8aed40ea pageItem13">
<div class="itemContent941b6663447e778f">
</div>
</div>
</div>
</div></div><div class="layoutLineDiv lineDiva2737869757c14b5"><div class="pageArea7a4154a6f4dcc570 spaceItem multiSpaceAnimationType_slideLeft"><div class="pageAreaContent81377eb56e304486">
<div class="space8107db9817e4e66 space spaceNo_0">
<div class="pageItemb49e2b4f648d5155 pageItem15">
<div class="itemContent941b6663447e778f">
</div>
</div>
<div class="pageItem4080b3666933aa69 pageItem16">
<div class="itemContent941b6663447e778f">
</div>
</div>
</div>
<div class="space8107db9817e4e66 space spaceNo_1" style="display:none;">
<div class="pageItem85b483ad3c3cd159 pageItem17">
<div class="itemContent941b6663447e778f">
</div>
</div>
<div class="pageItema380b996368283c0 pageItem18">
<div class="itemContent941b6663447e778f">
</div>
</div>
</div>
<div class="space8107db9817e4e66 space spaceNo_2" style="display:none;">
<div class="pageItemb31b5ba9b0b27b2f pageItem19">
<div class="itemContent941b6663447e778f">
</div>
</div>
</div>
<img src="media/back.png" alt="" class="spaceNavigationRight775096827e22ccc7 spaceNavigationRight">
<img src="support/space/buttonForward.svg" alt="" class="spaceNavigationLeft808588a135bac044 spaceNavigationLeft">
<div class="multiSpacePages" style="width:700px;"><div class="multiSpacePagesItem spaceNo_0 multiSpacePagesItemSelected" style="border-color:rgba(0, 0, 0, 0.6); background-color:rgba(0, 0, 0, 0.6);"></div><div class="multiSpacePagesItem spaceNo_1" style="border-color:rgba(0, 0, 0, 0.6);"></div><div class="multiSpacePagesItem spaceNo_2" style="border-color:rgba(0, 0, 0, 0.6);"></div></div>
</div>
</div></div><div class="layoutLineDiv lineDiv9c77569a256d7d84"><div class="pageArea2e8d7fa87d7c858c"><div class="pageAreaContent61828270687ea676">
<?php
chdir('support/blog/');
require 'blog20.php';
?>
</div>
</div><div class="pageArea8da9b85a4e8d3593"><div class="pageAreaContent61828270687ea676">
</div>
</div></div>
</div>
</body>
</html>
