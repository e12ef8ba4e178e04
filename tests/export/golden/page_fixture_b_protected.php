<?php
$redirectCondition[1]='devicePhone';
$redirectLink[1]='../phone.html';
$redirectCondition[2]='languageFr';
$redirectLink[2]='../francais.html';
$redirectBackText='Show the version for this device';
require __DIR__ . '/../support/redirect/index.php';
?><?php
$passwordProtectionPassword=array(array('anna', '$2y$10$Pvpkw/dDtsBE3T9hfrxmxefJBAn8MmRbnCWD8tjAbkBSEcBDk3zOe'), array('bernd', '$2y$10$xq886eaFE1P0lkQPRDxX3OuwG6xu/AQ5nR7JIAT9DojorBRFkyHOa'));
$passwordProtectionPlaceholderUsername='User name';
$passwordProtectionPlaceholderPassword='Password';
$passwordProtectionPath='../support/passwordProtection/';
$passwordProtectionCaption="This page is protected. Please enter the password.";
$passwordProtectionOkButton="OK";
$passwordProtectionCancelButton="Cancel";
$passwordProtectionError='<span class="formColor58c58f906a4f8b7f">! </span>';
$passwordProtectionBoxClass='passwordProtectionBoxaab2eb99686f653c';
$passwordProtectionBackLink="Back to the website";
require '../support/passwordProtection/passwordProtectionTop.php';
?><!DOCTYPE html>
<html class="html2681e39aa643adac">
<head>
<title>Members</title>
<meta http-equiv="X-UA-Compatible" content="IE=edge">
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<meta name="generator" content="Solvanto @VERSION@ https://www.solvanto.com">
<meta name="format-detection" content="telephone=no">
<link rel="stylesheet" href="../support/global_style.css?cdate=@CDATE@" type="text/css">
<script type="text/javascript" src="../support/jquery/jquery-3.7.1.min.js"></script>
<script type="text/javascript" src="../support/jquery/jquery-window-load.js"></script>
<meta name="viewport" content="width=1030">
<script type="text/javascript">
var pathToSupport="../support/";
</script>
<script>
var cookiesWarningMessage="This website uses cookies. By continuing to browse the site you agree to our use of cookies.";
var cookiesWarningClass='cookiesf36abcd640ca5c6e';
var cookiesWarningPaddingTop=25;
var cookiesWarningPosition=1;
var cookiesWarningButtonOk='<span class="buttonLink83433b613f20667c" id="cookiesWarningOk" style="margin-top:25px; margin-left:25px;">OK</span>';
var cookiesWarningButtonInfo='';
var cookieId='482913775';
</script>
<link rel="stylesheet" href="../support/cookiesWarning/style.css">
<script src="../support/cookiesWarning/script.js"></script>
</head>
<body class="body5368a25dbf36aba8">
<div class="pageContent pageContenta845137e9b91b423">
<?php

require '../support/passwordProtection/passwordProtectionBottom.php';

?>
<div class="layoutLineDiv lineDiv7cb648b53753977d"><div class="pageArea9292686fb3586d9e"><div class="pageAreaContent81377eb56e304486">
<div class="pageItem39bf7836716b91fd pageItem9">
<div class="itemContent941b6663447e778f">
</div>
</div>
</div>
</div></div>
</div>
</body>
</html>
