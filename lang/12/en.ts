<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainForm</name>
    <message>
        <source>tab_item_single_convert</source>
        <translation>Single picture</translation>
    </message>
    <message>
        <source>tab_item_batch_convert</source>
        <translation>Batch conversion</translation>
    </message>
    <message>
        <source>tab_item_config</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>tab_item_clientservice</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>cb_onepicconv_format_choose</source>
        <translation>==Choose==</translation>
    </message>
    <message>
        <source>cb_batchpicconv_srcformat_choose</source>
        <translation>==Choose==</translation>
    </message>
    <message>
        <source>cb_batchpicconv_tarformat_choose</source>
        <translation>==Choose==</translation>
    </message>
    <message>
        <source>tar_customsize_width_ratio</source>
        <translation>Width, keep ratio</translation>
    </message>
    <message>
        <source>tar_customsize_height_ratio</source>
        <translation>Height, keep ratio</translation>
    </message>
    <message>
        <source>tar_customsize_set_size</source>
        <translation>Exact size</translation>
    </message>
    <message>
        <source>lab_onepicconv_step1_remark</source>
        <translation>Step 1: choose a local picture or enter a web address</translation>
    </message>
    <message>
        <source>btn_onepicconv_selsrcpath</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>lab_onepicconv_step2_remark</source>
        <translation>Step 2: convert to the format</translation>
    </message>
    <message>
        <source>lab_onepicconv_step3_remark</source>
        <translation>Step 3: where to save the converted picture</translation>
    </message>
    <message>
        <source>btn_onepicconv_seltarpath</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>lab_onepicconv_step4_remark</source>
        <translation>Step 4: size of the converted picture</translation>
    </message>
    <message>
        <source>rb_onepicconv_tar_samesize</source>
        <translation>Keep size</translation>
    </message>
    <message>
        <source>rb_onepicconv_tar_customsize</source>
        <translation>Custom size</translation>
    </message>
    <message>
        <source>lab_onepicconv_tar_width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>lab_onepicconv_tar_height</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>lab_onepicconv_step5_remark</source>
        <translation>Step 5: HD enlargement and repair</translation>
    </message>
    <message>
        <source>btn_onepicconv_clarity_defval</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>lab_onepicconv_sharpen_alpha_remark</source>
        <translation>Original weight</translation>
    </message>
    <message>
        <source>lab_onepicconv_sharpen_beta_remark</source>
        <translation>Blurred weight</translation>
    </message>
    <message>
        <source>lab_onepicconv_tar_quality_remark</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>lab_onepicconv_tar_quality_low</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>lab_onepicconv_tar_quality_high</source>
        <translation>High</translation>
    </message>
    <message>
        <source>btn_onepicconv_convert</source>
        <translation>Step 6: Convert</translation>
    </message>
    <message>
        <source>lab_batchpicconv_step1_remark</source>
        <translation>Step 1: choose the directory of pictures to convert</translation>
    </message>
    <message>
        <source>btn_batchpicconv_selsrcpath</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>lab_batchpicconv_step2_remark</source>
        <translation>Step 2: source format</translation>
    </message>
    <message>
        <source>lab_batchpicconv_step3_remark</source>
        <translation>Step 3: directory for the converted pictures</translation>
    </message>
    <message>
        <source>btn_batchpicconv_seltarpath</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>lab_batchpicconv_step4_remark</source>
        <translation>Step 4: convert to the format</translation>
    </message>
    <message>
        <source>lab_batchpicconv_step5_remark</source>
        <translation>Step 5: size of the converted pictures</translation>
    </message>
    <message>
        <source>rb_batchpicconv_tar_samesize</source>
        <translation>Keep size</translation>
    </message>
    <message>
        <source>rb_batchpicconv_tar_customsize</source>
        <translation>Custom size</translation>
    </message>
    <message>
        <source>lab_batchpicconv_tar_width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>lab_batchpicconv_tar_height</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>lab_batchpicconv_step6_remark</source>
        <translation>Step 6: HD enlargement and repair</translation>
    </message>
    <message>
        <source>btn_batchpicconv_clarity_defval</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>lab_batchpicconv_sharpen_alpha_remark</source>
        <translation>Original weight</translation>
    </message>
    <message>
        <source>lab_batchpicconv_sharpen_beta_remark</source>
        <translation>Blurred weight</translation>
    </message>
    <message>
        <source>lab_batchpicconv_tar_quality_remark</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>lab_batchpicconv_tar_quality_low</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>lab_batchpicconv_tar_quality_high</source>
        <translation>High</translation>
    </message>
    <message>
        <source>btn_batchpicconv_convert</source>
        <translation>Step 7: Convert</translation>
    </message>
    <message>
        <source>lab_config_api</source>
        <translation>Service address:</translation>
    </message>
    <message>
        <source>btn_config_save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>txt_clientservice_contact</source>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;meta charset=&quot;utf-8&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;p, li { white-space: pre-wrap; }&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:'Microsoft YaHei'; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;If you run into any problem using this software, please get in touch with us.&lt;/p&gt;&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:'Segoe UI';&quot;&gt;WeChat: picconvert-support&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>mesbox_btn_ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>mesbox_title_hint</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>filefilter_all_file</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>filedialog_title_selectfile</source>
        <translation>Choose a picture</translation>
    </message>
    <message>
        <source>choose_picture_cant_convert</source>
        <translation>The chosen file is not a picture that can be converted. Please choose another one.</translation>
    </message>
    <message>
        <source>picture_cant_open</source>
        <translation>The picture cannot be read; the file may be damaged or not a valid picture.</translation>
    </message>
    <message>
        <source>choose_picture_directory</source>
        <translation>Choose a directory</translation>
    </message>
    <message>
        <source>config_save_success</source>
        <translation>Settings saved.</translation>
    </message>
    <message>
        <source>config_save_failed</source>
        <translation>The settings could not be saved: system.ini must exist, be writable and have a [system] section; write % in the address as %%.</translation>
    </message>
    <message>
        <source>select_local_net_picture</source>
        <translation>Please choose a local picture or enter a web address.</translation>
    </message>
    <message>
        <source>choose_convert_format</source>
        <translation>Please choose the target format.</translation>
    </message>
    <message>
        <source>source_picture_not_support</source>
        <translation>This source format is not supported. Supported formats: </translation>
    </message>
    <message>
        <source>convert_picture_invalid</source>
        <translation>The picture to convert does not exist or the address is not valid.</translation>
    </message>
    <message>
        <source>choose_converted_save_directory</source>
        <translation>Please choose where to save the converted pictures.</translation>
    </message>
    <message>
        <source>picture_width_invalid</source>
        <translation>Please enter a width above 0.</translation>
    </message>
    <message>
        <source>picture_height_invalid</source>
        <translation>Please enter a height above 0.</translation>
    </message>
    <message>
        <source>converting</source>
        <translation>Converting...</translation>
    </message>
    <message>
        <source>second</source>
        <translation>s</translation>
    </message>
    <message>
        <source>step6_convert_start</source>
        <translation>Step 6: Convert</translation>
    </message>
    <message>
        <source>convert_finish</source>
        <translation>Conversion finished.</translation>
    </message>
    <message>
        <source>choose_will_convert_directory</source>
        <translation>Please choose the directory of pictures to convert.</translation>
    </message>
    <message>
        <source>choose_source_format</source>
        <translation>Please choose the source format.</translation>
    </message>
    <message>
        <source>picture_source_target_directory_same</source>
        <translation>The target directory must not be the source directory.</translation>
    </message>
    <message>
        <source>choose_target_format</source>
        <translation>Please choose the target format.</translation>
    </message>
    <message>
        <source>step7_convert_start</source>
        <translation>Step 7: Convert</translation>
    </message>
    <message>
        <source>numeric_file_succeed</source>
        <translation> file(s) converted</translation>
    </message>
    <message>
        <source>api_return_code_302</source>
        <translation>The service cannot be reached. Please check the network or the service address in the settings.</translation>
    </message>
    <message>
        <source>api_return_code_402</source>
        <translation>The service refused this use (402). Please contact support.</translation>
    </message>
    <message>
        <source>api_return_code_403</source>
        <translation>The service token is not valid or has expired (403). Please convert again.</translation>
    </message>
    <message>
        <source>api_return_code_404</source>
        <translation>The service endpoint was not found (404). Please check the service address in the settings.</translation>
    </message>
    <message>
        <source>api_return_code_405</source>
        <translation>The service does not accept this request (405).</translation>
    </message>
    <message>
        <source>api_return_code_406</source>
        <translation>The service cannot process this picture (406).</translation>
    </message>
    <message>
        <source>api_return_code_407</source>
        <translation>The service refused the batch (407). Please contact support.</translation>
    </message>
    <message>
        <source>api_return_code_500</source>
        <translation>The service had an internal error (500). Please try again later.</translation>
    </message>
    <message>
        <source>api_return_code_501</source>
        <translation>The service does not support this function (501).</translation>
    </message>
    <message>
        <source>error_code</source>
        <translation>Error code</translation>
    </message>
</context>
</TS>
